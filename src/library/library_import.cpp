#include "library.h"
#include "common/common_strings.h"
#include "library_strings.h"
#include "library_work.h"

#include "platform/audio/audio_probe.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog {

namespace {

struct ImportOutcome {
    QString id;
    QDateTime date;
    double duration = 0;
    QString error; // empty on success
};

// The file's creation (birth) time when the file system records one.
std::optional<QDateTime> birthTime(int fd)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1000000);
}

// Everything that touches the disk, off the main thread. The file is opened
// once and checked through that handle, so it cannot be swapped for a pipe or
// device between the check and the copy.
ImportOutcome importFile(const QString &path, const QString &audioName)
{
    ImportOutcome result;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = detail::describeErrno(errno, strings::library::copyFailed);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.error = strings::library::notRegularFile;
        return result;
    }
    result.date = birthTime(fd).value_or(QDateTime::currentDateTime());

    // Creating the folder reserves the id: two imports at once never share one.
    const auto id = Library::createRecordingFolder(result.date);
    if (!id) {
        const int err = errno;
        ::close(fd);
        result.error = detail::describeErrno(err, harklog::strings::common::folderCreateFailed);
        return result;
    }
    const QString folder = Library::recordingsRoot() + u'/' + *id;
    const QString target = folder + u'/' + audioName;
    const int err = detail::copyFileDescriptor(fd, target);
    ::close(fd);
    if (err) {
        QDir().rmdir(folder); // ours and empty again: give the name back
        result.error = detail::describeErrno(err, strings::library::copyFailed);
        return result;
    }
    result.id = *id;
    result.duration = audio::probeDuration(target).value_or(0);
    return result;
}

} // namespace

QCoro::Task<std::optional<Recording>> Library::importAudio(QString path)
{
    const QFileInfo info(path);
    // A leading dot (".take1") starts no extension.
    const bool dotName = info.completeBaseName().isEmpty();
    QString extension = dotName ? QString() : info.suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("m4a");
    const QString audioName = QStringLiteral("audio.") + extension;
    const QString title = dotName ? info.fileName() : info.completeBaseName();

    QPointer<Library> self(this);
    // Named locals around co_await: g++ 12 mishandles temporaries in these expressions.
    QFuture<ImportOutcome> work =
        QtConcurrent::run(&detail::libraryPool(), [path, audioName] { return importFile(path, audioName); });
    co_await work;
    const ImportOutcome outcome = work.result();
    if (!self)
        co_return std::nullopt;
    if (!outcome.error.isEmpty()) {
        setMessage(strings::library::importFailedPrefix + outcome.error);
        co_return std::nullopt;
    }

    Recording record;
    record.id = outcome.id;
    record.title = title;
    record.date = outcome.date;
    record.duration = outcome.duration;
    record.audioName = audioName;
    const Result<void> written = writeInfo(record);
    if (!written) {
        // A recording that is not on disk must not be handed back as imported.
        setMessage(strings::library::importFailedPrefix + written.error().message);
        co_return std::nullopt;
    }
    reload();
    setMessage(QString());
    co_return record;
}

} // namespace harklog
