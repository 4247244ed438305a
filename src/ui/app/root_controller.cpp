/*
 * Runs the main window's flows as state and signals. It turns recorder, library, preference and
 * app-wide events into a selection, a detail state, one open sheet and a notice, and announces
 * each with its own signal only when it changes. Filing and importing run as coroutines that hold
 * a QPointer to this object and check it after each await, because the controller can be destroyed
 * while the library is still working. startup() is called once after construction.
 */
#include "root_controller.h"
#include "app_events.h"
#include "app_strings.h"

#include "capture/calendar_link.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "pipeline/claude_runner.h"
#include "platform/llm/local_model.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/x11/screen_capture.h"

#include <QPointer>

namespace harklog {

RootController::Environment RootController::Environment::system(const QStringList &arguments)
{
    // Each hook wraps a process-wide service, so every controller built from this environment
    // reaches the same calendar link and local model.
    Environment env;
    env.arguments = arguments;
    env.setCalendarHook = [](std::function<void(QString)> hook) {
        CalendarLink::shared().setOnStartRequested(std::move(hook));
    };
    env.startCalendar = [] { CalendarLink::shared().start(); };
    env.claudeAvailable = [] { return findClaude().has_value(); };
    env.screenCapturePermitted = [] { return x11::screenCapturePermitted(); };
    env.warmUp = [] { llm::LocalModel::instance().refresh(); };
    return env;
}

RootController::RootController(Library &library, Environment environment, QObject *parent)
    : QObject(parent), m_library(library), m_env(std::move(environment)), m_recovery(library), m_sidebar(library)
{
    connect(&m_recovery, &CaptureRecovery::recovered, this,
            [this] { setNotice(strings::library::recoveredNotice); });
    // A running recording overrides any selection in the detail column, so each change of the
    // recorder's state recomputes the detail.
    connect(&m_recorder, &MeetingRecorder::recordingChanged, this, [this] {
        setRecordingInProgress(m_recorder.recording());
        updateDetail();
    });
    connect(&m_library, &Library::itemsChanged, this, &RootController::updateDetail);
    connect(&Preferences::instance(), &Preferences::changed, this, &RootController::preferenceChanged);

    AppEvents &events = AppEvents::instance();
    connect(&events, &AppEvents::importAudio, this, &RootController::requestImport);
    connect(&events, &AppEvents::toggleRecording, this, &RootController::toggleRecording);
    connect(&events, &AppEvents::showSetup, this, [this] { openSheet(Sheet::Setup); });
    connect(&events, &AppEvents::showConnect, this, [this] { openSheet(Sheet::Connect); });
    // Ask opens only when the claude tool is found at that moment.
    connect(&events, &AppEvents::showAsk, this, [this] {
        if (canAsk())
            openSheet(Sheet::Ask);
    });
    // Computes the first detail state. With the library not yet read, this turns the Welcome
    // default into Reading and emits detailChanged.
    updateDetail();
}

RootController::~RootController()
{
    // Clears the recording-in-progress state that the recordingChanged handler set, for a
    // controller destroyed while its recorder still records.
    if (m_recorder.recording())
        setRecordingInProgress(false);
}

void RootController::startup()
{
    // The shared calendar link may call the hook after this controller is gone, so the hook holds
    // a QPointer and does nothing once it is null.
    QPointer<RootController> self(this);
    // The newest window receives the calendar's "start recording".
    if (m_env.setCalendarHook)
        m_env.setCalendarHook([self](QString title) {
            if (self)
                self->calendarStartRequested(title);
        });
    if (m_env.warmUp)
        m_env.warmUp();
    // Read once here. Until setup is done, the calendar is not started and the setup sheet opens
    // at the end, unless the program was launched with "-snapshot".
    const bool setupDone = Preferences::instance().boolean(prefs::setupDone, prefs::setupDoneDefault);
    if (setupDone && m_env.startCalendar)
        m_env.startCalendar();
    // After the calendar watch is allowed, so that a recovered meeting gets its event's title.
    m_recovery.recoverOrphans();
    if (!setupDone && !m_env.arguments.contains(QStringLiteral("-snapshot")))
        openSheet(Sheet::Setup);
}

void RootController::setSelection(const std::optional<QString> &id)
{
    // Setting the same id again, or nullopt twice, emits nothing and leaves the detail as it is.
    if (id == m_selection)
        return;
    m_selection = id;
    emit selectionChanged();
    updateDetail();
}

std::optional<Recording> RootController::detailRecording() const
{
    // m_selection is set whenever the state is Page, because updateDetail only picks Page for a
    // selection it found in the library; the item is looked up afresh on each call.
    if (m_detail != Detail::Page)
        return std::nullopt;
    for (const Recording &r : m_library.items())
        if (r.id == *m_selection)
            return r;
    return std::nullopt;
}

void RootController::updateDetail()
{
    // Cases are tried in order of precedence: recording, found selection, any items, unread
    // library, and Welcome last. For example, a selection made while recording shows Panel, and an
    // empty library that has been read shows Welcome.
    Detail detail = Detail::Welcome;
    std::optional<QString> id;
    if (m_recorder.recording()) {
        detail = Detail::Panel;
    } else if (m_selection && std::any_of(m_library.items().cbegin(), m_library.items().cend(),
                                          [&](const Recording &r) { return r.id == *m_selection; })) {
        detail = Detail::Page;
        id = m_selection;
    } else if (!m_library.items().isEmpty()) {
        detail = Detail::Placeholder;
    } else if (!m_library.isRead()) {
        detail = Detail::Reading; // neither the welcome nor the placeholder before the list is known
    }
    // The id is compared too, so switching the page from one recording to another still emits
    // detailChanged while the state stays Page.
    if (detail == m_detail && id == m_detailId)
        return;
    m_detail = detail;
    m_detailId = id;
    emit detailChanged();
}

void RootController::openSheet(Sheet sheet)
{
    // Asking for None, or for any sheet while one is open, is ignored; the open sheet is never
    // replaced.
    if (m_sheet != Sheet::None || sheet == Sheet::None)
        return;
    m_sheet = sheet;
    emit sheetChanged();
}

void RootController::sheetClosed()
{
    // A second close emits nothing.
    if (m_sheet == Sheet::None)
        return;
    m_sheet = Sheet::None;
    emit sheetChanged();
}

void RootController::finishSetup()
{
    Preferences::instance().setValue(prefs::setupDone, true);
    // Marks setup done before closing, so the next startup() starts the calendar and skips the
    // setup sheet.
    sheetClosed();
}

void RootController::setNotice(const QString &text)
{
    // An empty text is how dismissNotice() hides the notice; repeating the current text emits
    // nothing.
    if (text == m_notice)
        return;
    m_notice = text;
    emit noticeChanged();
}

void RootController::preferenceChanged(const QString &key)
{
    if (key != prefs::captureScreen)
        return;
    // Only switching the option on warns, and an environment without a permission check says
    // nothing.
    const bool on = Preferences::instance().boolean(prefs::captureScreen, prefs::captureScreenDefault);
    // Nothing on Linux asks for the screen: without X11 the slides cannot be
    // taken, which the user should learn now rather than after the meeting.
    if (on && m_env.screenCapturePermitted && !m_env.screenCapturePermitted())
        setNotice(strings::app::screenNeedsX11);
}

void RootController::toggleRecording()
{
    // Stopping goes through stopRecording() so that the capture is filed.
    if (m_recorder.recording())
        stopRecording();
    else
        m_recorder.start();
}

void RootController::calendarStartRequested(const QString &)
{
    // A request while already recording keeps that recording. The window is brought forward either
    // way, and the title is not used.
    if (!m_recorder.recording())
        m_recorder.start();
    emit frontRequested();
}

void RootController::stopRecording()
{
    // Taken before stop(), so the title uses this recording's start. When stop() yields no folder,
    // nothing is filed and the memo stays.
    const QDateTime start = m_recorder.started();
    const std::optional<QString> folder = m_recorder.stop();
    if (!folder)
        return;
    const QString memo = m_recorder.memo();
    // Cleared before filing so that the next recording starts without this memo; the local copy
    // goes to the library.
    m_recorder.setMemo(QString());
    fileNewRecording(start, *folder, memo);
}

void RootController::discardRecording()
{
    m_recorder.discard();
    m_recorder.setMemo(QString());
}

QCoro::Task<> RootController::fileNewRecording(QDateTime start, QString folder, QString memo)
{
    // Arguments are taken by value because the coroutine runs on after the caller returns; self
    // tells whether this controller outlived the save.
    QPointer<RootController> self(this);
    QCoro::Task<std::optional<Recording>> saving = m_library.saveCapture(folder, captureTitle(start), start, memo);
    const std::optional<Recording> recording = co_await std::move(saving);
    if (!recording) {
        // The tracks and the memo (which the recorder keeps beside them) stay in
        // the capture folder, to be filed again at the next start.
        if (self)
            emit self->filed(std::nullopt);
        co_return;
    }
    if (!self)
        co_return;
    // Selecting first means listeners of filed already see the new recording as the selection.
    setSelection(recording->id);
    emit filed(recording->id);
}

void RootController::importFiles(const QStringList &paths)
{
    // An empty list starts no task and emits no filed.
    if (!paths.isEmpty())
        importSequentially(paths);
}

void RootController::importDropped(const QStringList &paths)
{
    // Each path gets its own task rather than a shared loop, so one slow or failing file does not
    // hold back the others.
    for (const QString &path : paths)
        importOne(path);
}

QCoro::Task<> RootController::importSequentially(QStringList paths)
{
    QPointer<RootController> self(this);
    // Each file is awaited before the next starts. A failed file emits filed(nullopt) and the loop
    // goes on, so the last file imported successfully ends up selected. For three paths where the
    // second fails, the first is selected, then nullopt is reported, then the third is selected.
    for (const QString &path : paths) {
        QCoro::Task<std::optional<Recording>> importing = m_library.importAudio(path);
        const std::optional<Recording> imported = co_await std::move(importing);
        if (!self)
            co_return;
        if (imported)
            setSelection(imported->id);
        emit filed(imported ? std::optional<QString>(imported->id) : std::nullopt);
    }
}

QCoro::Task<> RootController::importOne(QString path)
{
    QPointer<RootController> self(this);
    QCoro::Task<std::optional<Recording>> importing = m_library.importAudio(path);
    const std::optional<Recording> imported = co_await std::move(importing);
    if (!self)
        co_return;
    if (imported)
        setSelection(imported->id);
    emit filed(imported ? std::optional<QString>(imported->id) : std::nullopt);
}

} // namespace harklog
