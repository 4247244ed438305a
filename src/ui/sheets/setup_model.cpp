/*
 * Holds the states of the first-run setup rows and runs their buttons' actions. The microphone and
 * calendar checks can block, so refresh runs them together on a one-thread pool and applies the
 * resulting pair on the main thread through a future watcher. The screen check runs inline. A
 * changed state, or any download progress, emits changed. A 1.5 s timer repeats refresh between
 * start and stop, and finish runs the done callback once; every check and action goes through
 * Probes.
 */
#include "setup_model.h"

#include "capture/calendar_link.h"
#include "capture/meeting_recorder.h"
#include "pipeline/claude_runner.h"
#include "pipeline/whisper_model.h"
#include "platform/desktop/desktop.h"
#include "platform/paths.h"
#include "platform/pulse/source_capture.h"
#include "platform/x11/screen_capture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <cmath>

namespace harklog {

namespace {

// True at the first readable .ics file anywhere under the calendars folder; symbolic links are
// followed, so a linked file or folder counts.
bool calendarFolderHasCalendar()
{
    QDirIterator it(paths::calendarsRoot(), {QStringLiteral("*.ics")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isReadable())
            return true;
    }
    return false;
}

// Opens a microphone source capture and stops it at once; open returning no value counts as ready.
bool soundServerHasMicrophone()
{
    pulse::SourceCapture capture(pulse::Source::Microphone, 0, 1500);
    const bool ok = !capture.open().has_value();
    capture.stop();
    return ok;
}

} // namespace

SetupModel::Probes SetupModel::defaultProbes()
{
    Probes p;
    p.microphoneReady = soundServerHasMicrophone;
    p.calendarReady = calendarFolderHasCalendar;
    p.screenReady = x11::screenCapturePermitted;
    p.openSoundSettings = [] { desktop::openSoundSettings(); };
    p.startCalendar = [] { CalendarLink::shared().start(); };
    p.claudePath = findClaude();
    return p;
}

SetupModel::SetupModel(std::function<void()> done, WhisperModelDownloader &downloader, bool whisperBuiltIn,
                       QObject *parent, Probes probes)
    : QObject(parent), m_done(std::move(done)), m_downloader(downloader), m_whisperBuiltIn(whisperBuiltIn),
      m_probes(std::move(probes))
{
    // One thread, so two checks never run side by side; refresh also skips while m_checking is
    // set.
    m_pool.setMaxThreadCount(1);
    m_tick.setInterval(1500);
    connect(&m_tick, &QTimer::timeout, this, &SetupModel::refresh);
    connect(&downloader, &WhisperModelDownloader::progressChanged, this, &SetupModel::changed);
    connect(&downloader, &WhisperModelDownloader::installedChanged, this, &SetupModel::changed);
    if (m_probes.screenReady)
        m_screen = m_probes.screenReady();
}

SetupModel::~SetupModel()
{
    m_tick.stop();
    // A check still running only reads; wait for it so that it never outlives its pool.
    m_pool.waitForDone();
}

bool SetupModel::isDone(Row row) const
{
    switch (row) {
    case Row::Microphone:
        return m_mic;
    case Row::OtherSide:
        return false;
    case Row::Calendar:
        return m_calendar;
    case Row::Screen:
        return m_screen;
    case Row::Whisper:
        return m_downloader.installed();
    }
    return false;
}

std::optional<double> SetupModel::downloadProgress() const
{
    return m_downloader.progress();
}

QString SetupModel::percentText(double progress)
{
    // Truncated, with room for the binary fraction: 29 of 100 bytes is 29%, not 28%.
    const int whole = int(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0 + 1e-9));
    return QString::number(whole) + QLatin1Char('%');
}

void SetupModel::act(Row row)
{
    switch (row) {
    case Row::Microphone:
    case Row::OtherSide:
    case Row::Screen:
        if (m_probes.openSoundSettings)
            m_probes.openSoundSettings();
        break;
    case Row::Calendar:
        break; // the sheet asks which calendar, then calls linkCalendar
    case Row::Whisper:
        // Starts only when the build can run whisper and no model is installed or downloading, so
        // repeated presses start a single download.
        if (m_whisperBuiltIn && !m_downloader.installed() && !m_downloader.isDownloading())
            m_downloader.start();
        break;
    }
}

bool SetupModel::linkCalendar(const QString &path)
{
    const QFileInfo chosen(path);
    const QString root = paths::calendarsRoot();
    // Fails for an empty path, a path that no longer exists, or a calendars folder that cannot be
    // created.
    if (path.isEmpty() || !chosen.exists() || !QDir().mkpath(root))
        return false;
    const QString target = chosen.canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // Already read from there: inside the folder, or linked before.
    bool present = target == canonicalRoot || target.startsWith(canonicalRoot + QLatin1Char('/'));
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // A link already in the folder that resolves to the same canonical path also counts as
    // present.
    for (const QFileInfo &entry : entries)
        present = present || (entry.isSymLink() && entry.canonicalFilePath() == target);
    if (!present) {
        // The chosen name, numbered where it is taken; a file's ends in ".ics", which the reader looks for.
        const bool folder = chosen.isDir();
        QString base = chosen.fileName();
        if (!folder && base.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
            base.chop(4);
        if (base.isEmpty())
            base = QStringLiteral("calendar");
        const QString suffix = folder ? QString() : QStringLiteral(".ics");
        QString name = base + suffix;
        // Example: with work.ics and work-2.ics taken, the link is named work-3.ics; the isSymLink
        // test catches dangling links, for which exists() is false.
        for (int n = 2; QFileInfo(root + QLatin1Char('/') + name).exists() ||
                        QFileInfo(root + QLatin1Char('/') + name).isSymLink();
             ++n)
            name = base + QLatin1Char('-') + QString::number(n) + suffix;
        if (!QFile::link(target, root + QLatin1Char('/') + name))
            return false;
    }
    // Also reached when the calendar was already present, so choosing it again still starts the
    // watch and rereads the states.
    if (m_probes.startCalendar)
        m_probes.startCalendar();
    refresh();
    return true;
}

void SetupModel::start()
{
    refresh();
    m_tick.start();
}

void SetupModel::stop()
{
    m_tick.stop();
}

void SetupModel::refresh()
{
    if (m_probes.screenReady) {
        const bool screen = m_probes.screenReady();
        if (screen != m_screen) {
            m_screen = screen;
            emit changed();
        }
    }
    // While a check is still running, this call only updates the screen state; the next tick tries
    // again.
    if (m_checking)
        return;
    m_checking = true;
    // The probes are copied into the task, so the worker thread never reads m_probes.
    const auto mic = m_probes.microphoneReady;
    const auto calendar = m_probes.calendarReady;
    QFuture<std::pair<bool, bool>> future = QtConcurrent::run(&m_pool, [mic, calendar] {
        return std::pair{mic ? mic() : false, calendar ? calendar() : false};
    });
    auto *watcher = new QFutureWatcher<std::pair<bool, bool>>(this);
    // The watcher belongs to the model and its slot runs on the model's thread; it clears
    // m_checking and emits changed only when either state differs.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_checking = false;
        const auto [mic, calendar] = watcher->result();
        if (mic != m_mic || calendar != m_calendar) {
            m_mic = mic;
            m_calendar = calendar;
            emit changed();
        }
    });
    watcher->setFuture(future);
}

void SetupModel::finish()
{
    // The guard makes done run once, however often finish is called.
    if (m_finished)
        return;
    m_finished = true;
    m_tick.stop();
    if (m_done)
        m_done();
}

} // namespace harklog
