#include "library.h"
#include "capture_folder.h"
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

// Copies the tracks that hold sound into the recording folder, in their fixed
// order. Returns the errno of a failed copy, or 0.
int copyTracks(const QString &captureFolder, const QString &folder, QStringList &kept)
{
    for (const QString &name : {capturefolder::micName, capturefolder::systemName}) {
        const QByteArray source = QFile::encodeName(captureFolder + u'/' + name);
        const int fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue; // not recorded
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= capturefolder::emptyTrackBytes) {
            ::close(fd);
            continue;
        }
        const int err = detail::copyFileDescriptor(fd, folder + u'/' + name);
        ::close(fd);
        if (err)
            return err;
        kept.append(name);
    }
    return 0;
}

// Copies "slides/" when it holds any picture; true when it did.
bool copySlides(const QString &captureFolder, const QString &folder)
{
    const QString slides = captureFolder + u'/' + capturefolder::slidesName;
    const QDir slidesDir(slides);
    if (!slidesDir.exists()
        || slidesDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return false;
    (void)copyTree(slides, folder + u'/' + capturefolder::slidesName); // text recognition runs all the same
    return true;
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
    if (const int err = copyTracks(captureFolder, folder, result.tracks)) {
        result.error = detail::describeErrno(err, strings::library::copyFailed);
        return result;
    }
    if (result.tracks.isEmpty()) {
        result.noSound = true;
        return result;
    }
    result.hasSlides = copySlides(captureFolder, folder);
    return result;
}

// Title and attendees from the calendar's event, as filing takes them.
void applyEvent(Recording &record, const CalendarMatch &event)
{
    record.calendarTitle = event.title;
    if (event.title && !event.title->isEmpty())
        record.title = *event.title;
    QStringList entries;
    for (const auto &[name, address] : event.attendees)
        entries.append(name == address ? address : name + QStringLiteral(" <") + address + u'>');
    if (!entries.isEmpty())
        record.attendees = entries;
}

// Mixes the tracks into "audio.m4a" and returns its length (0 when unknown).
QCoro::Task<double> mixTracks(QString folder, QStringList tracks)
{
    QStringList files;
    for (const QString &track : tracks)
        files.append(folder + u'/' + track);
    const QString mixed = folder + QStringLiteral("/audio.m4a");
    co_await Library::mix(files, mixed);
    QFuture<std::optional<double>> probe =
        QtConcurrent::run(&detail::libraryPool(), [mixed] { return audio::probeDuration(mixed); });
    co_await probe;
    co_return probe.result().value_or(0);
}

} // namespace

QCoro::Task<std::optional<Recording>> Library::saveCapture(QString captureFolder, QString title, QDateTime start,
                                                           QString memo, QDateTime calendarEnd)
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
        const QDateTime end = calendarEnd.isValid() ? calendarEnd : QDateTime::currentDateTime();
        QCoro::Task<std::optional<CalendarMatch>> lookup = hooks.bestEvent(start, end);
        const std::optional<CalendarMatch> event = co_await std::move(lookup);
        if (!self)
            co_return std::nullopt;
        if (event)
            applyEvent(record, *event);
    }

    QCoro::Task<double> mixing = mixTracks(folder, filed.tracks);
    const double duration = co_await std::move(mixing);
    if (!self)
        co_return std::nullopt;
    record.duration = duration;

    const Result<void> written = writeInfo(record);
    if (!written) {
        // The tracks stay in the folder; but a recording that is not on disk
        // must not be handed back as filed.
        setMessage(strings::library::captureFailedPrefix + written.error().message);
        co_return std::nullopt;
    }
    (void)saveMemo(record, memo);
    // The tracks now live in the recording: a kept capture folder would pile up
    // raw audio and be filed again after the next start.
    QFuture<bool> removal =
        QtConcurrent::run(&detail::libraryPool(), [captureFolder] { return capturefolder::remove(captureFolder); });
    co_await removal;
    if (!self)
        co_return record;
    reload();
    co_return record;
}

} // namespace harklog
