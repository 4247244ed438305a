#include "library.h"
#include "common/common_strings.h"
#include "library_strings.h"
#include "library_work.h"

#include "platform/audio/audio_probe.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog {

namespace {

// A track of this size or less holds no sound: the capture wrote at most its header.
constexpr qint64 kEmptyTrackBytes = 4096;

struct FiledTracks {
    QString id;
    QStringList tracks;
    bool hasSlides = false;
    QString error;   // empty unless filing must stop
    bool noSound = false;
};

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    bool ok = true;
    const QDir dir(from);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isSymLink())
            continue; // the capture makes none; never follow one out of the folder
        if (entry.isDir())
            ok = copyTree(entry.filePath(), target) && ok;
        else if (entry.isFile())
            ok = QFile::copy(entry.filePath(), target) && ok;
    }
    return ok;
}

// The disk work of filing, off the main thread: the recording folder, the
// tracks that hold sound, and the slide pictures.
FiledTracks fileTracks(const QString &captureFolder, const QDateTime &start)
{
    FiledTracks result;
    const auto id = Library::createRecordingFolder(start);
    if (!id) {
        result.error = detail::describeErrno(errno, harklog::strings::common::folderCreateFailed);
        return result;
    }
    result.id = *id;
    const QString folder = Library::recordingsRoot() + u'/' + *id;

    for (const QString &name : {QStringLiteral("mic.caf"), QStringLiteral("system.caf")}) {
        const QByteArray source = QFile::encodeName(captureFolder + u'/' + name);
        const int fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue; // not recorded
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= kEmptyTrackBytes) {
            ::close(fd);
            continue;
        }
        const int err = detail::copyFileDescriptor(fd, folder + u'/' + name);
        ::close(fd);
        if (err) {
            result.error = detail::describeErrno(err, strings::library::copyFailed);
            return result;
        }
        result.tracks.append(name);
    }
    if (result.tracks.isEmpty()) {
        result.noSound = true;
        return result;
    }

    const QString slides = captureFolder + QStringLiteral("/slides");
    const QDir slidesDir(slides);
    if (slidesDir.exists()
        && !slidesDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
        (void)copyTree(slides, folder + QStringLiteral("/slides")); // text recognition runs all the same
        result.hasSlides = true;
    }
    return result;
}

} // namespace

QCoro::Task<std::optional<Recording>> Library::saveCapture(QString captureFolder, QString title, QDateTime start,
                                                           QString memo)
{
    QPointer<Library> self(this);
    // Named locals around co_await: g++ 12 mishandles temporaries in these expressions.
    QFuture<FiledTracks> work =
        QtConcurrent::run(&detail::libraryPool(), [captureFolder, start] { return fileTracks(captureFolder, start); });
    co_await work;
    const FiledTracks filed = work.result();
    if (!self)
        co_return std::nullopt;
    if (!filed.error.isEmpty()) {
        setMessage(strings::library::captureFailedPrefix + filed.error);
        co_return std::nullopt;
    }
    if (filed.noSound) {
        setMessage(strings::library::noSound);
        co_return std::nullopt;
    }

    Recording record;
    record.id = filed.id;
    record.title = title;
    record.date = start;
    record.audioName = QStringLiteral("audio.m4a");
    record.tracks = filed.tracks;
    const QString folder = recordingsRoot() + u'/' + filed.id;

    const FilingHooks hooks = m_hooks; // a copy: the hooks may be replaced while we wait
    if (filed.hasSlides && hooks.buildSlides) {
        QCoro::Task<> slides = hooks.buildSlides(folder);
        co_await std::move(slides);
        if (!self)
            co_return std::nullopt;
    }

    if (hooks.bestEvent) {
        const QDateTime end = QDateTime::currentDateTime();
        QCoro::Task<std::optional<CalendarMatch>> lookup = hooks.bestEvent(start, end);
        const std::optional<CalendarMatch> event = co_await std::move(lookup);
        if (!self)
            co_return std::nullopt;
        if (event) {
            record.calendarTitle = event->title;
            if (event->title && !event->title->isEmpty())
                record.title = *event->title;
            QStringList entries;
            for (const auto &[name, address] : event->attendees)
                entries.append(name == address ? address : name + QStringLiteral(" <") + address + u'>');
            if (!entries.isEmpty())
                record.attendees = entries;
        }
    }

    QStringList files;
    for (const QString &track : filed.tracks)
        files.append(folder + u'/' + track);
    const QString mixed = folder + QStringLiteral("/audio.m4a");
    co_await mix(files, mixed);
    QFuture<std::optional<double>> probe =
        QtConcurrent::run(&detail::libraryPool(), [mixed] { return audio::probeDuration(mixed); });
    co_await probe;
    const std::optional<double> duration = probe.result();
    if (!self)
        co_return std::nullopt;
    record.duration = duration.value_or(0);

    const Result<void> written = writeInfo(record);
    if (!written) {
        // The tracks stay in the folder; but a recording that is not on disk
        // must not be handed back as filed.
        setMessage(strings::library::captureFailedPrefix + written.error().message);
        co_return std::nullopt;
    }
    saveMemo(record, memo);
    reload();
    co_return record;
}

} // namespace harklog
