#pragma once

#include "common/error.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

namespace harklog {

namespace recording_files {
struct TextFile;
}

// One recording's record, stored as "info.json" in the recording's folder.
// Identity is `id` (also the folder name); equality covers all ten fields.
struct Recording {
    // No recording is longer than this; a file stating more is damaged.
    static constexpr double maxRecordingSeconds = 30 * 24 * 3600.0;

    QString id;
    QString title;
    QDateTime date;
    double duration = 0;
    QString audioName;
    std::optional<QStringList> tracks;
    std::optional<QStringList> attendees;
    std::optional<QString> calendarTitle;
    std::optional<QStringList> tags;
    std::optional<QString> group;

    bool operator==(const Recording &other) const;

    // The bytes of "info.json"; absent when the record holds a non-finite duration.
    std::optional<QByteArray> encode() const;
    // Absent for anything but a valid record: invalid JSON, a missing or mistyped
    // required key, a date outside the years 1 to 9999, a negative or absurd
    // duration, or an id, audio name or track that is not a plain file name.
    static std::optional<Recording> decode(const QByteArray &bytes);

    // The recording's folder, built from the recordings root and `id`.
    QString folder() const;
    QString filePath(const QString &name) const;

    // Where to open an audio file of the folder ("audio.m4a", a track): its
    // real path when it is a regular file really inside the recordings root,
    // absent otherwise. Nothing outside the library is played, probed or
    // transcribed, and nothing blocks on opening a FIFO.
    std::optional<QString> audioFile(const QString &name) const;
    // Text of a file in the folder; absent when missing, unreadable or not UTF-8.
    std::optional<QString> readText(const QString &name) const;
    std::optional<QString> memoText() const;
    std::optional<QString> transcriptText() const;
    // "transcript.txt", telling a missing file from an unreadable one.
    recording_files::TextFile transcriptFile() const;
    // Replaces a file of the folder (a transcript, a summary) in one step;
    // never through a link, into a FIFO, or into a folder that really lies
    // outside the recordings root.
    Result<void> writeText(const QString &name, const QString &text) const;
    // The single attendee's name (the whole entry when it has no " <"), else "相手".
    QString otherSpeakerLabel() const;
    // The template names, in their fixed order, that have a summary file.
    QStringList existingSummaryNames() const;
};

size_t qHash(const Recording &r, size_t seed = 0);

} // namespace harklog
