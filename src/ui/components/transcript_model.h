#pragma once

#include <QList>
#include <QString>

#include <optional>

// Reading "transcript.txt" back into rows: timed speaker turns
// ("[m:ss] name：text"), timed paragraphs ("[m:ss] text"), and, for lines
// without a time stamp (hand edits, other sources), groups of three sentences.
namespace harklog::transcript {

struct Turn {
    std::optional<double> sec; // start in seconds; absent for untimed rows
    std::optional<QString> who; // the speaker, on speaker turns only
    QString text;

    bool operator==(const Turn &other) const = default;
};

QList<Turn> parse(const QString &text);

} // namespace harklog::transcript
