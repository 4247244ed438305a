#pragma once

#include "transcript_segment.h"

#include "common/error.h"
#include "library/recording.h"

#include <QCoro/QCoroTask>
#include <QSet>

// The text of "transcript.txt": one line per turn, each starting with
// "[mm:ss] ". Two tracks make a labelled dialogue, one file timed paragraphs.
namespace harklog::transcript {

inline const QString micTrack = QStringLiteral("mic.caf");
inline const QString systemTrack = QStringLiteral("system.caf");

// "[%02d:%02d] " of a start time: whole minutes (never wrapped) and seconds.
QString stamp(double seconds);

// The distinct characters (grapheme clusters) of a text.
QSet<QString> characterSet(const QString &text);

// Drops the user's echoes of the other side, labels both sides and merges
// them into one dialogue ordered by time.
QString dialogue(const TranscriptSegments &mine, const TranscriptSegments &theirs, const QString &otherLabel);

// One file's segments as paragraphs of about half a minute.
QString paragraphs(const TranscriptSegments &segments);

using Transcriber = std::function<QCoro::Task<Result<TranscriptSegments>>(QString path, ProgressFn progress)>;

// Transcribes the listed tracks of a two-track recording, the other side's
// first, and builds the dialogue. Start on the main thread. Without a
// transcriber, the chosen speech engine runs.
QCoro::Task<Result<QString>> transcribeTracks(Recording rec, ProgressFn progress, Transcriber transcriber = {});

} // namespace harklog::transcript
