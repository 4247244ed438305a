#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace harklog {

// One recognised piece of speech: where it starts in the file and its text.
struct TranscriptSegment {
    double start = 0; // seconds
    QString text;

    bool operator==(const TranscriptSegment &) const = default;
};

using TranscriptSegments = QList<TranscriptSegment>;

// Progress texts for the status line; always called on the main thread.
using ProgressFn = std::function<void(const QString &)>;

} // namespace harklog
