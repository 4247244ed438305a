#pragma once

#include "capture/meeting_recorder.h"
#include "library/capture_recovery.h"
#include "library/recording.h"
#include "ui/library/sidebar_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace harklog {

class Library;

// The main window's flows without the window: start-up, recording and filing,
// importing, which of the detail column's four states shows, the banners and
// the one sheet at a time. One per main window, with its own recorder.
// Main thread only.
class RootController : public QObject {
    Q_OBJECT
public:
    enum class Sheet { None, Setup, Connect, Ask };
    enum class Detail {
        Panel,       // a recording runs: the recording panel, whatever is selected
        Page,        // the selected recording's page
        Placeholder, // recordings exist, none is selected (or it has gone)
        Welcome,     // no recordings at all
        Reading,     // the recordings are still being read at start-up
    };

    // What the controller reaches outside the library and the recorder;
    // tests set their own.
    struct Environment {
        QStringList arguments;
        // Points the calendar's "start recording" at this window, and starts the watch.
        std::function<void(std::function<void(QString)>)> setCalendarHook;
        std::function<void()> startCalendar;
        // Whether the claude tool is installed (the ask needs it).
        std::function<bool()> claudeAvailable;
        // Whether pictures of the screen can be taken in this session.
        std::function<bool()> screenCapturePermitted;
        // Background checks worth starting with the window (the local model's availability).
        std::function<void()> warmUp;

        // The real ones: the shared calendar link, findClaude, X11, the local model.
        static Environment system(const QStringList &arguments);
    };

    RootController(Library &library, Environment environment, QObject *parent = nullptr);
    ~RootController() override;

    Library &library() { return m_library; }
    MeetingRecorder &recorder() { return m_recorder; }
    SidebarModel &sidebar() { return m_sidebar; }
    // Whether the `claude` tool is there to answer questions now.
    bool canAsk() const { return m_env.claudeAvailable && m_env.claudeAvailable(); }

    // Once, when the window is first shown. Ends by filing, in the background,
    // the recordings a run that did not end left behind (the notice tells).
    void startup();

    const std::optional<QString> &selection() const { return m_selection; }
    void setSelection(const std::optional<QString> &id);

    Detail detail() const { return m_detail; }
    // The selected recording while the detail column shows its page.
    std::optional<Recording> detailRecording() const;

    Sheet sheet() const { return m_sheet; }
    // Opens a sheet unless one is open already (one at a time).
    void openSheet(Sheet sheet);
    // The open sheet was closed by the user.
    void sheetClosed();
    // The setup sheet's done action.
    void finishSetup();

    // A closable line over the window (recovered recordings, the screen's
    // access), apart from the recorder's own message.
    const QString &notice() const { return m_notice; }
    void setNotice(const QString &text);
    void dismissNotice() { setNotice(QString()); }
    void dismissSilentBanner() { m_recorder.setSystemSilent(false); }

    // Recording.
    void toggleRecording();
    void startRecording() { m_recorder.start(); }
    void stopRecording();
    void calendarStartRequested(const QString &title);
    // Stops without filing and removes the capture (quitting with "discard").
    void discardRecording();

    // Importing: the importer's files one after another; dropped files each on its own.
    void requestImport() { emit importRequested(); }
    void importFiles(const QStringList &paths);
    void importDropped(const QStringList &paths);

    // "会議 " and the start's abbreviated month, day and time in Japanese.
    static QString captureTitle(const QDateTime &start) { return meetingTitle(start); }

signals:
    void selectionChanged();
    void detailChanged();
    void sheetChanged();
    void noticeChanged();
    // The window opens the file importer.
    void importRequested();
    // The user answered a meeting notification: the window comes to the front.
    void frontRequested();
    // A filing or import task finished (its recording selected when it succeeded).
    void filed(const std::optional<QString> &id);

private:
    QCoro::Task<> fileNewRecording(QDateTime start, QString folder, QString memo);
    QCoro::Task<> importSequentially(QStringList paths);
    QCoro::Task<> importOne(QString path);
    void updateDetail();
    void preferenceChanged(const QString &key);

    Library &m_library;
    Environment m_env;
    MeetingRecorder m_recorder;
    CaptureRecovery m_recovery;
    SidebarModel m_sidebar;
    std::optional<QString> m_selection;
    Detail m_detail = Detail::Welcome;
    std::optional<QString> m_detailId;
    Sheet m_sheet = Sheet::None;
    QString m_notice;
};

} // namespace harklog
