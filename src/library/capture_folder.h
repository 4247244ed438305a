#pragma once

#include "common/error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The capture folder of a recording that is not filed yet:
// <state>/Quorvix/captures/meeting-<UUID>, mode 0700, holding
//   ".lock"        an exclusive flock held by whoever owns the capture (the
//                  recorder while it records, the filing that claimed it); the
//                  kernel drops it when that process dies
//   "capture.json" {"started": seconds since 2001} when the recording began
//   "mic.caf", "system.caf", "slides/"   the tracks and slide pictures
//   "memo.txt"     the memo as typed so far
//   "no-sound"     set once the folder was found to hold no usable audio
// A folder whose lock can be taken belongs to no running program.
namespace harklog::capturefolder {

inline const QString lockName = QStringLiteral(".lock");
inline const QString infoName = QStringLiteral("capture.json");
inline const QString memoName = QStringLiteral("memo.txt");
inline const QString noSoundName = QStringLiteral("no-sound");
inline const QString micName = QStringLiteral("mic.caf");
inline const QString systemName = QStringLiteral("system.caf");
inline const QString slidesName = QStringLiteral("slides");

// A track of this size or less holds no sound: the capture wrote at most its header.
inline constexpr qint64 emptyTrackBytes = 4096;

// An exclusive hold on a capture folder; released when destroyed.
class Lock {
public:
    Lock() = default;
    explicit Lock(int fd) : m_fd(fd) {}
    ~Lock() { release(); }
    Lock(Lock &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Lock &operator=(Lock &&other) noexcept;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    bool held() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

struct Created {
    QString folder;
    Lock lock;
};

// Makes a new capture folder in `root` (default: paths::capturesRoot()) under a
// temporary name, takes its lock, then renames it to "meeting-<UUID>", so a
// scan never sees it half made. The error's message is a short Japanese reason.
Result<Created> create(const QString &root = QString());

// Takes the lock of `folder` without waiting. Absent when a live program holds
// it, or when the folder is gone or has no lock file. Taking it is the claim:
// two claimants never both get it.
std::optional<Lock> claim(const QString &folder);

// "meeting-<UUID>" folders in `root` (default: paths::capturesRoot()), full paths.
QStringList list(const QString &root = QString());
// True for a "meeting-<UUID>" folder directly inside the captures root: only
// such folders are ever removed.
bool isCaptureFolder(const QString &folder);
// Removes a capture folder and everything in it; refuses any other folder.
bool remove(const QString &folder);
// Removes half-made folders (temporary names) that no live program holds.
void removeAbandoned(const QString &root = QString());

void writeStarted(const QString &folder, const QDateTime &started);
std::optional<QDateTime> readStarted(const QString &folder);

Result<void> writeMemo(const QString &folder, const QString &memo);
// The memo as last written; empty when there is none.
QString readMemo(const QString &folder);

void markNoSound(const QString &folder);
bool isMarkedNoSound(const QString &folder);

// Size of a track in the folder that is a regular file, else -1.
qint64 trackBytes(const QString &folder, const QString &name);
// True when at least one track holds more than its header.
bool hasUsableTrack(const QString &folder);

} // namespace harklog::capturefolder

namespace harklog {

// The title a captured meeting starts with: "会議 " and its start as ja_JP shows
// month, day and time.
QString meetingTitle(const QDateTime &start);

} // namespace harklog
