// The main window's flows without a window: the quit decision, start-up, the
// menu notifications, the detail column's state, and recording, filing and
// importing with the real recorder on the sound server of scripts/test-env.

#include "test_env.h"

#include "library/capture_folder.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app/app_events.h"
#include "ui/app/quit_guard.h"
#include "ui/app/root_controller.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

using namespace harklog;

// QTest::addColumn and QFETCH need these enums registered as metatypes before they can be table
// columns.
Q_DECLARE_METATYPE(RootController::Sheet)
Q_DECLARE_METATYPE(RootController::Detail)

namespace {

// Records what the controller asks of its environment. calendarStarts counts startCalendar calls.
// hook keeps the callback handed to setCalendarHook, so a test can fire a meeting itself. claude
// and screen are the answers for the claude tool and the screen-capture permission.
struct Calls {
    int calendarStarts = 0;
    std::function<void(QString)> hook;
    bool claude = false;
    bool screen = true;
};

// Every lambda holds a reference to calls, so the Calls object must outlive the controller; each
// test declares it before the RootController, so the controller is destroyed first.
RootController::Environment fakeEnvironment(Calls &calls, QStringList arguments = {QStringLiteral("harklog")})
{
    RootController::Environment env;
    env.arguments = arguments;
    env.setCalendarHook = [&calls](std::function<void(QString)> hook) { calls.hook = std::move(hook); };
    env.startCalendar = [&calls] { ++calls.calendarStarts; };
    env.claudeAvailable = [&calls] { return calls.claude; };
    env.screenCapturePermitted = [&calls] { return calls.screen; };
    return env;
}

// Writes a recording's info into its own folder so a Library reload finds it. QVERIFY returns from
// the function it sits in, so it is wrapped in a lambda: a failed write marks the test failed
// while storeRecording still returns r.
Recording storeRecording(const QString &title, const QDateTime &date)
{
    Recording r;
    r.date = date;
    r.id = Library::makeId(date);
    r.title = title;
    r.duration = 10;
    r.audioName = QStringLiteral("audio.m4a");
    QDir().mkpath(r.folder());
    [&] { QVERIFY(Library::writeInfo(r).ok()); }();
    return r;
}

// sox makes a 440 Hz sine of the given length at 16000 Hz, one channel, with no input file; on
// failure the tool's output is shown.
void makeTone(const QString &path, double seconds)
{
    QByteArray out;
    const QStringList args{"-n", "-r", "16000", "-c", "1", path, "synth", QString::number(seconds), "sine", "440"};
    QVERIFY2(test::run(QStringLiteral("sox"), args, &out) == 0, out.constData());
}

// True when PULSE_SERVER is unset or empty, which the recording tests take to mean the test sound
// server is absent.
bool needsSound()
{
    return qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

} // namespace

class TestRootController : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so each starts with an empty recordings root and with setupDone and
    // captureScreen unset, and start-up and notice logic read their defaults.
    void init()
    {
        QFile::remove(Library::recordingsRoot()); // a file left by a failed run
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        Preferences::instance().remove(prefs::setupDone);
        Preferences::instance().remove(prefs::captureScreen);
    }

    // Only a recording run ever asks. The exact argument "-quit" skips the question, but
    // "-quitnow", "--quit" and "-QUIT" do not, so the match is whole and case-sensitive.
    void quitDecision_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("asks");
        QTest::newRow("idle") << false << QStringList{"harklog"} << false;
        QTest::newRow("recording") << true << QStringList{"harklog"} << true;
        QTest::newRow("recording, -quit") << true << QStringList{"harklog", "-quit"} << false;
        QTest::newRow("recording, -quitnow") << true << QStringList{"harklog", "-quitnow"} << true;
        QTest::newRow("recording, --quit") << true << QStringList{"harklog", "--quit"} << true;
        QTest::newRow("recording, -QUIT") << true << QStringList{"harklog", "-QUIT"} << true;
        QTest::newRow("idle, -quit") << false << QStringList{"harklog", "-quit"} << false;
    }
    void quitDecision()
    {
        QFETCH(bool, recording);
        QFETCH(QStringList, arguments);
        QFETCH(bool, asks);
        QCOMPARE(decideQuit(recording, arguments) == QuitDecision::Ask, asks);
    }

    void quitAnswers()
    {
        QVERIFY(!quitsAfter(QuitAnswer::KeepRecording));
        QVERIFY(quitsAfter(QuitAnswer::DiscardAndQuit));
        QVERIFY(!quitsAfter(QuitAnswer::Dismissed)); // Esc keeps the meeting going
    }

    // Seconds are dropped from the title: a start at 14:05:30 reads as 14:05.
    void captureTitle()
    {
        const QDateTime start(QDate(2025, 3, 5), QTime(14, 5, 30), QTimeZone("Asia/Tokyo"));
        QCOMPARE(RootController::captureTitle(start), QStringLiteral("会議 3月5日 14:05"));
    }

    // The setup sheet opens only on a first launch without -snapshot. The calendar starts at
    // start-up only when setup is already done, with or without -snapshot.
    void startup_data()
    {
        QTest::addColumn<bool>("setupDone");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<RootController::Sheet>("sheet");
        QTest::addColumn<int>("calendarStarts");
        QTest::newRow("first launch") << false << QStringList{"harklog"} << RootController::Sheet::Setup << 0;
        QTest::newRow("first launch, -snapshot")
            << false << QStringList{"harklog", "-snapshot"} << RootController::Sheet::None << 0;
        QTest::newRow("set up") << true << QStringList{"harklog"} << RootController::Sheet::None << 1;
        QTest::newRow("set up, -snapshot") << true << QStringList{"harklog", "-snapshot"} << RootController::Sheet::None
                                           << 1;
    }
    void startup()
    {
        QFETCH(bool, setupDone);
        QFETCH(QStringList, arguments);
        QFETCH(RootController::Sheet, sheet);
        QFETCH(int, calendarStarts);
        // setupDone is stored before start-up, which chooses the sheet from it.
        Preferences::instance().setValue(prefs::setupDone, setupDone);
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls, arguments));
        root.startup();
        QCOMPARE(root.sheet(), sheet);
        QCOMPARE(calls.calendarStarts, calendarStarts);
        QVERIFY(calls.hook); // the calendar reaches the newest window in every case

        if (sheet == RootController::Sheet::Setup) {
            root.finishSetup();
            QCOMPARE(root.sheet(), RootController::Sheet::None);
            QVERIFY(Preferences::instance().boolean(prefs::setupDone, false));
            QCOMPARE(calls.calendarStarts, 0); // the setup sheet's calendar row starts the watch
        }
    }

    // Menu notifications arrive as AppEvents signals. The ask sheet opens only when the claude
    // tool is reported available, and while a sheet is open a request for another is ignored until
    // sheetClosed. An import request is passed on as one importRequested signal.
    void notifications()
    {
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        QSignalSpy importing(&root, &RootController::importRequested);
        AppEvents &events = AppEvents::instance();

        emit events.showAsk(); // no claude tool: nothing opens
        QCOMPARE(root.sheet(), RootController::Sheet::None);
        calls.claude = true;
        emit events.showAsk();
        QCOMPARE(root.sheet(), RootController::Sheet::Ask);
        emit events.showConnect(); // one sheet at a time
        QCOMPARE(root.sheet(), RootController::Sheet::Ask);
        root.sheetClosed();
        emit events.showConnect();
        QCOMPARE(root.sheet(), RootController::Sheet::Connect);
        root.sheetClosed();
        emit events.showSetup();
        QCOMPARE(root.sheet(), RootController::Sheet::Setup);

        emit events.importAudio();
        QCOMPARE(importing.size(), 1);
    }

    // The column shows Welcome while the library is empty, Placeholder when recordings exist but
    // the selection matches none of them, and Page when it matches one.
    void detailColumn()
    {
        Calls calls;
        auto library = std::make_unique<Library>();
        RootController root(*library, fakeEnvironment(calls));
        QCOMPARE(root.detail(), RootController::Detail::Welcome);

        const Recording a = storeRecording(QStringLiteral("a"), QDateTime::currentDateTime().addDays(-1));
        storeRecording(QStringLiteral("b"), QDateTime::currentDateTime());
        // The controller follows the library, so reload alone moves the column from Welcome to
        // Placeholder.
        library->reload();
        QCOMPARE(root.detail(), RootController::Detail::Placeholder);
        root.setSelection(a.id);
        QCOMPARE(root.detail(), RootController::Detail::Page);
        QCOMPARE(root.detailRecording()->title, QStringLiteral("a"));
        root.setSelection(QStringLiteral("2001-01-01_000000"));
        QCOMPARE(root.detail(), RootController::Detail::Placeholder);

        // The selected recording goes away (to the Trash): the placeholder again.
        root.setSelection(a.id);
        QVERIFY(QDir(a.folder()).removeRecursively());
        library->reload();
        QCOMPARE(root.detail(), RootController::Detail::Placeholder);
        // The selection keeps the vanished id; only the column falls back.
        QCOMPARE(root.selection(), std::optional<QString>(a.id));
    }

    // The controller watches the captureScreen preference. Turning it on while capture is not
    // permitted sets a notice. Once capture is permitted, turning it on again leaves the notice
    // empty.
    void captureScreenWatcher()
    {
        Library library;
        Calls calls;
        calls.screen = false;
        RootController root(library, fakeEnvironment(calls));
        Preferences::instance().setValue(prefs::captureScreen, false);
        QCOMPARE(root.notice(), QString());
        Preferences::instance().setValue(prefs::captureScreen, true);
        QVERIFY(!root.notice().isEmpty());
        root.dismissNotice();
        calls.screen = true;
        Preferences::instance().setValue(prefs::captureScreen, false);
        Preferences::instance().setValue(prefs::captureScreen, true);
        QCOMPARE(root.notice(), QString());
    }

    // A capture left by a run that was killed is filed at start-up, and a
    // closable notice says so.
    void startupRecoversWithNotice()
    {
        if (!test::haveTool(QStringLiteral("sox")))
            QSKIP("needs sox");
        Preferences::instance().setValue(prefs::setupDone, true);
        QString orphan;
        {
            // A folder with a microphone track and a memo is made and then left with no recorder
            // owning it, as after a killed run.
            auto created = capturefolder::create();
            QVERIFY(created.ok());
            orphan = created.value().folder;
            makeTone(orphan + QStringLiteral("/mic.caf"), 1);
            QVERIFY(capturefolder::writeMemo(orphan, QStringLiteral("途中のメモ")).ok());
        } // its program is gone
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        root.startup();
        QCOMPARE(calls.calendarStarts, 1);
        // The notice may appear only after startup returns, so it is polled for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(root.notice(), strings::library::recoveredNotice, 30000);
        // The recovered capture becomes the single library item with its memo, no library message
        // is set, and the capture folder is gone.
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(library.items().first().memoText(), std::optional<QString>(QStringLiteral("途中のメモ")));
        QCOMPARE(library.message(), QString());
        QVERIFY(!QFile::exists(orphan));
        root.dismissNotice();
        QCOMPARE(root.notice(), QString());
    }

    // Discarding stops the recording, clears the global in-progress flag and the memo, deletes the
    // capture folder and files nothing.
    void discardLeavesNoCaptureFolder()
    {
        if (needsSound())
            QSKIP("needs the sound server of scripts/test-env");
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        root.startRecording();
        QVERIFY(root.recorder().recording());
        root.recorder().setMemo(QStringLiteral("捨てるメモ"));
        QTest::qWait(300);
        const QString folder = root.recorder().folder();
        root.discardRecording();
        QVERIFY(!root.recorder().recording());
        QVERIFY(!recordingInProgress());
        QVERIFY(!QFile::exists(folder));
        QCOMPARE(root.recorder().memo(), QString());
        QCOMPARE(library.items().size(), 0);
    }

    // With no recording running, stopping keeps the memo typed beforehand, selects nothing and
    // emits no filed within 300 ms.
    void stopWithoutRecordingKeepsMemo()
    {
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        QSignalSpy filed(&root, &RootController::filed);
        root.recorder().setMemo(QStringLiteral("まだ"));
        root.stopRecording();
        QCOMPARE(root.recorder().memo(), QStringLiteral("まだ"));
        QCOMPARE(root.selection(), std::nullopt);
        QVERIFY(!filed.wait(300));
    }

    // The calendar's accepted meeting starts a recording; the menu's toggle
    // stops it and the new recording is filed with its memo and selected.
    void recordAndFile()
    {
        if (needsSound())
            QSKIP("needs the sound server of scripts/test-env");
        Preferences::instance().setValue(prefs::setupDone, true);
        const Recording older = storeRecording(QStringLiteral("前の録音"), QDateTime::currentDateTime().addDays(-2));
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        root.startup();
        root.setSelection(older.id);
        QVERIFY(calls.hook);
        // Firing the stored hook stands in for the calendar accepting a meeting.
        calls.hook(QStringLiteral("定例"));
        QVERIFY(root.recorder().recording());
        QVERIFY(recordingInProgress());
        // While recording, the column shows the Panel instead of the selected recording's page.
        QCOMPARE(root.detail(), RootController::Detail::Panel); // whatever is selected
        const QString folder = root.recorder().folder();
        calls.hook(QStringLiteral("定例")); // a second meeting does not restart it
        QCOMPARE(root.recorder().folder(), folder);

        root.recorder().setMemo(QStringLiteral("決めたこと：来週リリース"));
        QTest::qWait(1500);
        // The spy is attached before the stop, so a filed signal emitted during the stop is still
        // counted.
        QSignalSpy filed(&root, &RootController::filed);
        emit AppEvents::instance().toggleRecording();
        QVERIFY(!root.recorder().recording());
        QVERIFY(!recordingInProgress());
        // The memo is cleared as soon as recording stops, before filing finishes.
        QCOMPARE(root.recorder().memo(), QString());
        QCOMPARE(root.selection(), std::optional<QString>(older.id)); // until filed
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 1, 60000); // may be done before anything waits
        // filed carries an optional id: set when filing succeeded, empty when it failed.
        const auto id = filed.first().first().value<std::optional<QString>>();
        QVERIFY(id);
        QCOMPARE(root.selection(), id);
        QCOMPARE(root.detail(), RootController::Detail::Page);
        const Recording rec = *root.detailRecording();
        // The title comes from the start time through captureTitle, not from the meeting name
        // passed to the hook.
        QCOMPARE(rec.title, RootController::captureTitle(root.recorder().started()));
        QCOMPARE(rec.memoText(), std::optional<QString>(QStringLiteral("決めたこと：来週リリース")));
        QVERIFY(QFile::exists(rec.filePath(QStringLiteral("audio.m4a"))));
    }

    // Filing fails (the recordings folder is a file now): the memo stays beside the tracks.
    void failedFilingKeepsMemo()
    {
        if (needsSound())
            QSKIP("needs the sound server of scripts/test-env");
        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        root.startRecording();
        QVERIFY(root.recorder().recording());
        root.recorder().setMemo(QStringLiteral("大事なメモ"));
        QTest::qWait(800);
        const QString root_ = Library::recordingsRoot();
        // Replacing the recordings root with a plain file makes filing fail; init removes such a
        // file if the test stops before its own cleanup.
        QVERIFY(QDir(root_).removeRecursively());
        QFile blocker(root_);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy filed(&root, &RootController::filed);
        root.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 1, 60000); // may be done before anything waits
        QCOMPARE(filed.first().first().value<std::optional<QString>>(), std::nullopt);
        QFile::remove(root_);
        // The memo stays in the recorder's capture folder as memo.txt, a library message reports
        // the failure, and nothing is selected.
        QFile memo(root.recorder().folder() + QStringLiteral("/memo.txt"));
        QVERIFY(memo.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(memo.readAll()), QStringLiteral("大事なメモ"));
        QVERIFY(!library.message().isEmpty());
        QCOMPARE(root.selection(), std::nullopt);
    }

    // importFiles handles its list in order and emits filed once per file, failures included.
    // one.wav and three.wav become recordings, and the missing two.wav files with no id. Only two
    // selection changes are seen, and the last recording stays selected, titled from its file
    // name.
    void importsInOrder()
    {
        if (!test::haveTool(QStringLiteral("sox")))
            QSKIP("needs sox");
        const QString dir = test::sandboxRoot() + QStringLiteral("/imports");
        QDir().mkpath(dir);
        makeTone(dir + QStringLiteral("/one.wav"), 0.5);
        // two.wav is never made: a vanished file fails in the middle.
        makeTone(dir + QStringLiteral("/three.wav"), 0.7);

        Library library;
        Calls calls;
        RootController root(library, fakeEnvironment(calls));
        QSignalSpy filed(&root, &RootController::filed);
        QStringList selections;
        // Dereferences the selection, so every change seen here must carry an id.
        connect(&root, &RootController::selectionChanged, this, [&] { selections.append(*root.selection()); });
        root.importFiles({dir + "/one.wav", dir + "/two.wav", dir + "/three.wav"});
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 3, 60000);
        QCOMPARE(selections.size(), 2);
        QVERIFY(filed.at(0).first().value<std::optional<QString>>());
        QCOMPARE(filed.at(1).first().value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(root.selection(), filed.at(2).first().value<std::optional<QString>>());
        QCOMPARE(root.detailRecording()->title, QStringLiteral("three"));

        // Dropped files import side by side; each success selects its recording.
        filed.clear();
        // Two more recordings join the two from the first batch, four in all, and the selection
        // ends on the second filed.
        root.importDropped({dir + "/one.wav", dir + "/three.wav"});
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 2, 60000);
        QCOMPARE(library.items().size(), 4);
        QCOMPARE(root.selection(), filed.at(1).first().value<std::optional<QString>>());
    }
};

HARKLOG_TEST_MAIN(TestRootController)
#include "test_root_controller.moc"
