// The program as a person meets it: ended by its own quit (in a child
// process running the real application object), and brought to the front by
// a meeting notification answered on the session bus, under an X server with
// a window manager of this test's own.
#include "test_env.h"

#include "capture/meeting_recorder.h"
#include "library/library.h"
#include "platform/paths.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harklog;

namespace {

// These are the well-known bus name and object path of the freedesktop notification service, which
// FakeNotificationServer claims for itself.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// --- the child: the real program, driven by keys ---------------------------

void say(const QByteArray &line)
{
    // Each report is one line on stdout, flushed at once so it is in the parent's pipe before the
    // child ends, whichever way that happens.
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Starts a recording with Ctrl+Shift+R (unless `way` is "idle"), asks to quit
// by Ctrl+Q or by closing the window, and answers the alert with its
// "録音を捨てて終了". Returns when the program ends, if it does.
int runProgram(int argc, char *argv[], const QString &way)
{
    // This runs in the child that quitEndsTheProgram starts with --child, on the offscreen
    // platform.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HARKLOG"));
    // The first-run sheet opens by itself without "-snapshot".
    QStringList arguments{QStringLiteral("harklog")};
    // Every way except "setup" passes -snapshot, so only the setup case meets the first-run sheet.
    if (way != u"setup")
        arguments << QStringLiteral("-snapshot");
    Application harklog(arguments);
    harklog.show();
    MainWindow &window = harklog.window();
    // The 200 ms delay lets the event loop start and the window show before keys arrive. The steps
    // then run in order through nested single shots: start recording, wait 1500 ms, ask to quit,
    // then poll for the alert.
    QTimer::singleShot(200, &app, [&] {
        window.activateWindow();
        if (way != u"idle" && way != u"setup") {
            QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            // The parent fails on "not recording", and it uses the "folder <path>" line to check
            // later that the capture folder is gone.
            if (!harklog.controller().recorder().recording())
                say("not recording");
            say("folder " + QFile::encodeName(harklog.controller().recorder().folder()));
        }
        QTimer::singleShot(1500, &app, [&] {
            // The parent expects "sheet" only from the setup way.
            if (window.openSheet() && window.openSheet()->isVisible())
                say("sheet");
            if (way == u"close" || way == u"setup")
                window.windowHandle()->close(); // as the window manager's close does
            else
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            // The poll is parented to the app and looks for a modal QMessageBox every 50 ms. It
            // stops on the first one it finds, so the discard button is clicked once. In the idle
            // and setup ways no alert comes, and the poll simply runs until the app quits.
            auto *poll = new QTimer(&app);
            QObject::connect(poll, &QTimer::timeout, &app, [poll] {
                auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!alert)
                    return;
                poll->stop();
                say("alert");
                auto *discard = alert->findChild<QPushButton *>(QStringLiteral("discardAndQuitButton"));
                QTest::mouseClick(discard, Qt::LeftButton);
            });
            poll->start(50);
        });
    });
    // The exit code reaches the parent, which requires 0 and a normal exit.
    return app.exec();
}

// --- an X server and a window manager of this test's own ----------------------

pid_t g_xserver = 0;
// These hold the pids started by startDisplay. A value of 0 means nothing is running, which makes
// stopProcess a no-op.
pid_t g_windowManager = 0;

// Terminates the process and reaps it, then resets the pid to 0 so a later call, such as the
// atexit one, does nothing.
void stopProcess(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

void stopDisplay()
{
    // The window manager is stopped first, then the X server it is connected to.
    stopProcess(g_windowManager);
    stopProcess(g_xserver);
}

pid_t spawn(const std::vector<std::string> &argv, int keepFd = -1)
{
    // The parent gets the child's pid, or -1 if fork failed, and returns it as is. Only the child
    // goes on below.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM); // gone with the test, whatever happens
    // The helpers' stdout and stderr go to /dev/null so their output does not mix with the test
    // log.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // execvp needs a null-terminated argv and looks the program up in PATH.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    (void)keepFd;
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Xvfb and openbox on a display no other test shares: windows are stacked
// and activated by a real window manager. False when either is missing.
bool startDisplay()
{
    if (!test::haveTool(QStringLiteral("Xvfb")) || !test::haveTool(QStringLiteral("openbox")))
        return false;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // With -displayfd, Xvfb picks a free display number and writes it, ended by a newline, to that
    // descriptor, which is the pipe's write end.
    g_xserver = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x900x24", "-nolisten",
                       "tcp"},
                      fds[1]);
    ::close(fds[1]);
    // The parent closes its write end first, so the read below sees end of file if Xvfb dies
    // without writing. It then collects bytes up to the newline.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    // This is registered once Xvfb is spawned, so the server is stopped at exit even when no
    // number came back.
    std::atexit(stopDisplay);
    if (number.empty())
        return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    g_windowManager = spawn({"openbox", "--sm-disable"});
    return true;
}

// True once the root window has _NET_SUPPORTING_WM_CHECK, which an EWMH window manager sets. xprop
// prints "window id" when the property is present. initTestCase waits on this.
bool windowManaged()
{
    QByteArray out;
    return test::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                     &out)
               == 0
           && out.contains("window id");
}

} // namespace

// Records what it is sent; plays the user's answers as signals.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The server uses its own named connection to the session bus. Its method replies and signals
    // come from that connection.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"));
    // These are the ids Notify returned, in order. Tests compare the size to spot a new
    // notification and take the last one as the id for signals.
    QList<uint> sent;

    // ExportAllSlots makes the public slots below callable over D-Bus. The well-known name is
    // taken after the object is registered.
    bool start() { return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(kService); }
    // Emits a signal from kPath on the notification interface, as the real server does for
    // ActionInvoked and ActivationToken.
    void signal(const QString &name, const QVariantList &args)
    {
        QDBusMessage message = QDBusMessage::createSignal(kPath, kService, name);
        message.setArguments(args);
        bus.send(message);
    }

public slots:
    // Offering "actions" tells clients that buttons on a notification can be answered.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    uint Notify(const QString &, uint, const QString &, const QString &, const QString &, const QStringList &,
                const QVariantMap &, int)
    {
        // Ids count up from 41: the first is 41, the next 42, and so on.
        sent.append(uint(sent.size() + 41));
        return sent.last();
    }
    void CloseNotification(uint) {}
};

class TestProgram : public QObject {
    Q_OBJECT

    bool m_display = false;
    // This stays null when there is no session bus, and the notification test then skips.
    FakeNotificationServer *m_server = nullptr;

private slots:
    void initTestCase()
    {
        // The display counts only when DISPLAY is set and Qt runs on xcb. startDisplay in main is
        // what sets DISPLAY.
        m_display = !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == u"xcb";
        if (m_display)
            QTRY_VERIFY_WITH_TIMEOUT(windowManaged(), 10000);
        if (!QDBusConnection::sessionBus().isConnected())
            return;
        m_server = new FakeNotificationServer;
        QVERIFY(m_server->start());
    }

    void quitEndsTheProgram_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Ctrl+Q while recording, discarded") << QStringLiteral("ctrl-q");
        QTest::newRow("closing the window while recording, discarded") << QStringLiteral("close");
        QTest::newRow("Ctrl+Q with nothing recorded") << QStringLiteral("idle");
        QTest::newRow("closing the window during the first-run setup") << QStringLiteral("setup");
    }

    void quitEndsTheProgram()
    {
        QFETCH(QString, way);
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        // The program runs as a child of this same binary, offscreen, for up to 30 seconds. stderr
        // is forwarded, and stdout is collected for the checks.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), way});
        const bool ended = program.waitForFinished(30000);
        // Output is read before any kill, so the lines said up to a hang appear in the failure
        // message. The kill keeps a hung child from outliving the test.
        const QStringList said = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("the program still runs; it said: ") + said.join(u" | ")));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!said.contains(QStringLiteral("not recording")), qPrintable(said.join(u" | ")));
        QCOMPARE(said.contains(QStringLiteral("sheet")), way == u"setup");
        if (way == u"idle" || way == u"setup") {
            QVERIFY(!said.contains(QStringLiteral("alert"))); // nothing to lose: no question
        } else {
            QVERIFY(said.contains(QStringLiteral("alert")));
            const QStringList folders = said.filter(QRegularExpression(QStringLiteral("^folder ")));
            QCOMPARE(folders.size(), 1);
            // mid(7) drops the "folder " prefix, which is 7 characters long.
            const QString folder = folders.first().mid(7);
            QCOMPARE(QFileInfo(folder).absolutePath(), paths::capturesRoot());
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder)); // discarded
        }
        // Nothing filed, nothing left to be filed at the next start.
        QCOMPARE(QDir(Library::recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(paths::capturesRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    // At the first start the setup sheet opens over the middle of the window,
    // wherever the window manager puts the window.
    void setupSheetOverItsWindow()
    {
        if (!m_display)
            QSKIP("needs Xvfb and openbox");
        // Setting setupDone to false makes the first-run sheet open. It is set back to true at the
        // end of this case.
        Preferences::instance().setValue(prefs::setupDone, false);
        Application harklog({QStringLiteral("harklog")});
        harklog.show();
        MainWindow &window = harklog.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.openSheet() && window.openSheet()->isVisible());
        QDialog *sheet = window.openSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::qWait(300); // the window manager's last word on both
        const QPoint offset = sheet->frameGeometry().center() - window.frameGeometry().center();
        // The frame centres may differ by up to 40 px across and 80 px down.
        QVERIFY2(std::abs(offset.x()) <= 40 && std::abs(offset.y()) <= 80,
                 qPrintable(QStringLiteral("sheet %1,%2 %3x%4 over window %5,%6 %7x%8")
                                .arg(sheet->frameGeometry().x()).arg(sheet->frameGeometry().y())
                                .arg(sheet->frameGeometry().width()).arg(sheet->frameGeometry().height())
                                .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
        sheet->close();
        Preferences::instance().setValue(prefs::setupDone, true);
    }

    // When the page that has the keyboard goes (a recording starts, the
    // recording is filed), no text field takes the keys in its place: the
    // search text is neither selected nor replaced by what is typed next.
    void pageGoingGivesNoFieldTheKeys()
    {
        if (!m_display)
            QSKIP("needs Xvfb and openbox");
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        // The library starts empty, then one recording dated ten minutes back is written to disk.
        QDir(Library::recordingsRoot()).removeRecursively();
        Recording r;
        r.date = QDateTime::currentDateTime().addSecs(-600);
        r.id = Library::makeId(r.date);
        r.title = QStringLiteral("weekly review");
        r.duration = 600;
        r.audioName = QStringLiteral("audio.m4a");
        QDir().mkpath(r.folder());
        QVERIFY(Library::writeInfo(r).ok());

        Application harklog({QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        harklog.show();
        MainWindow &window = harklog.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        QTRY_COMPARE(harklog.library().items().size(), 1);
        QLineEdit *search = window.findChild<QLineEdit *>(QStringLiteral("searchField"));
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("review"));
        auto *list = window.findChild<QListView *>(QStringLiteral("recordingList"));
        // Clicking row 1 must select the written recording, and that brings up the player page
        // with its slider.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(harklog.controller().selection(), std::optional<QString>(r.id));
        QWidget *slider = nullptr;
        QTRY_VERIFY((slider = window.findChild<QWidget *>(QStringLiteral("playerSlider"))) && slider->isVisible());
        slider->setFocus(Qt::TabFocusReason); // the keyboard in the page, as Tab brings it there
        QTRY_VERIFY(slider->hasFocus());

        // The first pass starts a recording with the shortcut. The second stops it, and then the
        // test waits up to 60 seconds for it to be filed.
        for (const bool recording : {true, false}) {
            QSignalSpy filed(&harklog.controller(), &RootController::filed);
            // The key goes to whichever widget has focus, or to the window if none does.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&window),
                            Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(harklog.controller().recorder().recording(), recording);
            if (!recording)
                QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 1, 60000);
            QTest::qWait(100);
            QVERIFY2(!search->hasFocus() && !search->hasSelectedText(), recording ? "started" : "filed");
            // A typed X must not reach the search field, whose text stays "review".
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(&window),
                            Qt::Key_X);
            QCOMPARE(search->text(), QStringLiteral("review"));
        }
    }

    void answeredNotificationRecordsInFront_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("token");
        QTest::newRow("録音する, with the server's token") << QStringLiteral("START") << QStringLiteral("openbox-click-1_TIME100");
        QTest::newRow("a click on the notification, no token") << QStringLiteral("default") << QString();
    }

    void answeredNotificationRecordsInFront()
    {
        QFETCH(QString, action);
        QFETCH(QString, token);
        if (!m_display)
            QSKIP("needs Xvfb and openbox");
        if (!m_server)
            QSKIP("needs the private session bus of scripts/test-env");
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        // The variable is cleared so the check near the end sees only a value the app set from the
        // ActivationToken signal.
        qunsetenv("XDG_ACTIVATION_TOKEN");

        // An online meeting about to start, new for this round.
        static int round = 0;
        ++round;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(30);
        // DTSTART and DTEND are written as UTC stamps ending in Z.
        const QByteArray stamp = "yyyyMMdd'T'HHmmss'Z'";
        QFile ics(paths::calendarsRoot() + QStringLiteral("/work/meeting%1.ics").arg(round));
        QDir().mkpath(QFileInfo(ics).path());
        QVERIFY(ics.open(QIODevice::WriteOnly));
        ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:meeting-"
                  + QByteArray::number(round) + "\r\nSUMMARY:定例\r\nDTSTART:"
                  + start.toString(QString::fromLatin1(stamp)).toLatin1() + "\r\nDTEND:"
                  + start.addSecs(1800).toString(QString::fromLatin1(stamp)).toLatin1()
                  + "\r\nURL:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        ics.close();
        Preferences::instance().setValue(prefs::setupDone, true);

        // The count is taken before the app starts, so the wait below catches the notification
        // this app sends.
        const int announced = m_server->sent.size();
        Application harklog({QStringLiteral("harklog")});
        harklog.show();
        MainWindow &window = harklog.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The meeting's own program has the screen and the keyboard.
        QWidget meeting;
        meeting.setWindowTitle(QStringLiteral("会議"));
        meeting.setGeometry(0, 0, 1280, 900);
        meeting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meeting));
        meeting.activateWindow();
        QTRY_VERIFY(meeting.isActiveWindow());
        const QPoint middle = window.mapToGlobal(window.rect().center());
        QTRY_COMPARE(QGuiApplication::topLevelAt(middle), meeting.windowHandle());

        // Waits up to 15 seconds for the meeting notification.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->sent.size() == announced + 1, 15000);
        const uint id = m_server->sent.last();
        // The token signal is sent before ActionInvoked so the app has it when the action arrives.
        if (!token.isEmpty())
            m_server->signal(QStringLiteral("ActivationToken"), {id, token});
        m_server->signal(QStringLiteral("ActionInvoked"), {id, action});

        QTRY_VERIFY(harklog.controller().recorder().recording());
        QTRY_VERIFY(window.isActiveWindow());
        QTRY_COMPARE(QGuiApplication::topLevelAt(middle), window.windowHandle());
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), token.toUtf8()); // where Qt on Wayland takes it
        // On X11 the token names the window for the window manager.
        QByteArray startupId;
        // xprop prints "not found" when the window has no _NET_STARTUP_ID.
        QCOMPARE(test::run(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), QString::number(window.windowHandle()->winId()),
                            QStringLiteral("_NET_STARTUP_ID")},
                           &startupId),
                 0);
        if (token.isEmpty())
            QVERIFY2(startupId.contains("not found"), startupId.constData());
        else
            QVERIFY2(startupId.contains('"' + token.toUtf8() + '"'), startupId.constData());
        // The recording is discarded so the next row starts with nothing being recorded.
        harklog.controller().discardRecording();
    }
};

int main(int argc, char *argv[])
{
    // The child returns before the isolation, display and bus setup, and works in the environment
    // it inherits from the parent.
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0)
        return runProgram(argc, argv, QString::fromLocal8Bit(argv[2])); // inside the test's environment
    harklog::test::isolateEnvironment();
    startDisplay();
    harklog::test::usePrivateSessionBus(); // for the stand-in notification server, the child's too
    QApplication app(argc, argv);
    // A fixed 96 DPI is used for the test's application.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestProgram tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_program.moc"
