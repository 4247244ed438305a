/*
 * Manages capture folders on disk. create() makes a folder under a hidden temporary name, locks
 * its ".lock" file and renames the folder into place. claim() lets a later owner take that lock,
 * and list(), removeAbandoned() and remove() find and delete folders. The lock is an flock on a
 * descriptor owned by Lock, so it lasts until the Lock is released or destroyed, or the process
 * dies. The remaining helpers read and write the files inside one folder.
 */
#include "capture_folder.h"

#include "common/fileio.h"
#include "common/text.h"
#include "common/json.h"
#include "common/common_strings.h"
#include "common/time.h"
#include "library_strings.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog::capturefolder {

namespace {

const QString kPrefix = QStringLiteral("meeting-");
// Folders being made: never listed as captures.
const QString kMakingPrefix = QStringLiteral(".making-");

QString rootOr(const QString &root)
{
    return root.isEmpty() ? paths::capturesRoot() : root;
}

bool isCaptureName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("^meeting-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(name).hasMatch();
}

// Maps the errno of a failed folder step to a reason shown to the user; any code not listed gets
// the generic folder failure.
QString reasonFor(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return strings::library::noPermission;
    case ENOSPC:
    case EDQUOT: return strings::library::diskFull;
    case EROFS: return strings::library::readOnly;
    default: return strings::common::folderCreateFailed;
    }
}

Error folderError(int err)
{
    return Error{QStringLiteral("Quorvix"), err, reasonFor(err)};
}

// Opens and locks `path` without waiting; -1 when held elsewhere or absent.
// After locking, the path must still name the locked file: a holder that
// removed the folder meanwhile leaves only an unlinked file behind.
int lockFile(const QString &path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a lock file that is a symbolic link. On create, O_CREAT | O_EXCL fails if
    // the file already exists, so a new folder's lock is always a fresh file.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    struct stat held, named;
    // Comparing the inode and device of the open descriptor with what the path names now catches a
    // lock file that was unlinked or replaced between open and flock.
    if (::fstat(fd, &held) != 0 || ::lstat(name.constData(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Lock &Lock::operator=(Lock &&other) noexcept
{
    // The old descriptor is closed before the other's is taken, so no descriptor is left open.
    // Self-assignment is skipped because release() would close the descriptor being kept.
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void Lock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor drops the flock
    m_fd = -1;
}

Result<Created> create(const QString &root)
{
    const QString base = rootOr(root);
    if (!QDir().mkpath(base))
        return folderError(errno ? errno : EACCES);
    (void)::chmod(QFile::encodeName(base).constData(), 0700);

    const QString uuid = text::newUuidText();
    const QString making = base + u'/' + kMakingPrefix + uuid;
    const QString final = base + u'/' + kPrefix + uuid;
    // The temporary name starts with a dot and not with "meeting-", so list() never returns the
    // folder while it is being made.
    if (::mkdir(QFile::encodeName(making).constData(), 0700) != 0)
        return folderError(errno);
    const int fd = lockFile(making + u'/' + lockName, true);
    if (fd < 0) {
        const int err = errno;
        QDir(making).removeRecursively();
        return folderError(err);
    }
    Lock lock(fd);
    // rename keeps the open descriptor and its flock on the same inode, so the folder appears
    // under its final name already locked.
    if (::rename(QFile::encodeName(making).constData(), QFile::encodeName(final).constData()) != 0) {
        const int err = errno;
        QDir(making).removeRecursively();
        return folderError(err);
    }
    return Created{final, std::move(lock)};
}

std::optional<Lock> claim(const QString &folder)
{
    const int fd = lockFile(folder + u'/' + lockName, false);
    if (fd < 0)
        return std::nullopt;
    return Lock(fd);
}

QStringList list(const QString &root)
{
    const QDir dir(rootOr(root));
    QStringList folders;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (isCaptureName(name))
            folders.append(dir.filePath(name));
    }
    return folders;
}

bool isCaptureFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString root = QDir(paths::capturesRoot()).canonicalPath();
    // canonicalPath resolves links and is empty when the root is missing, so a missing root
    // refuses every folder. Comparing the parent's canonical path with the root's rejects folders
    // reached through another directory.
    return isCaptureName(info.fileName()) && !info.isSymLink() && !root.isEmpty()
           && QDir(info.absolutePath()).canonicalPath() == root;
}

bool remove(const QString &folder)
{
    if (!isCaptureFolder(folder))
        return false;
    return QDir(folder).removeRecursively();
}

void removeAbandoned(const QString &root)
{
    const QDir dir(rootOr(root));
    const QStringList making =
        dir.entryList({kMakingPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : making) {
        const QString folder = dir.filePath(name);
        // A folder still being made holds its lock; one without a lock file died
        // before it had anything in it.
        if (QFile::exists(folder + u'/' + lockName) && !claim(folder))
            continue;
        QDir(folder).removeRecursively();
    }
}

void writeStarted(const QString &folder, const QDateTime &started)
{
    QJsonObject o;
    o.insert(QStringLiteral("started"), timeutil::toReferenceSeconds(started));
    // json::compact is absent only for a non-finite number. A failed write is not reported to the
    // caller.
    if (const auto bytes = json::compact(o))
        (void)fileio::writeAtomically(folder + u'/' + infoName, *bytes);
}

std::optional<QDateTime> readStarted(const QString &folder)
{
    const auto bytes = fileio::readBytes(folder + u'/' + infoName);
    if (!bytes)
        return std::nullopt;
    const QJsonValue v = QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("started"));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return timeutil::fromReferenceSeconds(v.toDouble());
}

Result<void> writeMemo(const QString &folder, const QString &memo)
{
    return fileio::writeTextAtomically(folder + u'/' + memoName, memo);
}

QString readMemo(const QString &folder)
{
    return fileio::readText(folder + u'/' + memoName).value_or(QString());
}

void markNoSound(const QString &folder)
{
    (void)fileio::writeAtomically(folder + u'/' + noSoundName, QByteArray());
}

bool isMarkedNoSound(const QString &folder)
{
    return QFileInfo::exists(folder + u'/' + noSoundName);
}

qint64 trackBytes(const QString &folder, const QString &name)
{
    struct stat st;
    // lstat does not follow links, so a link or a directory named like a track gives -1.
    if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}

bool hasUsableTrack(const QString &folder)
{
    // A 4096-byte mic track with a 5000-byte system track counts as usable; two tracks of 4096
    // bytes or less do not.
    return trackBytes(folder, micName) > emptyTrackBytes || trackBytes(folder, systemName) > emptyTrackBytes;
}

} // namespace harklog::capturefolder

namespace harklog {

QString meetingTitle(const QDateTime &start)
{
    // The skeleton "MMMdjm" asks for the abbreviated month, the day, the locale's preferred hour
    // and the minutes; ICU's generator puts them in ja_JP order.
    return strings::library::meetingTitlePrefix + timeutil::formatJapaneseSkeleton(start, QStringLiteral("MMMdjm"));
}

} // namespace harklog
