// The whole road once, through the page in a real window: an imported WAV
// spoken by espeak-ng is transcribed by whisper (our fake library, scripted
// Japanese, with a placeholder model file), the fake `claude` summarises and
// a rule sends the summary to a loopback webhook.
#include "fake_claude.h"
#include "https_server.h"
#include "test_env.h"

#include "fake_whisper_control.h"

#include "ui/detail/detail_model.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/page_flows.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/summary_names.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"
#include "sharing/automation_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <QCoro/QCoroTask>

using namespace harklog;

class TestPageRoad : public QObject {
    Q_OBJECT

private slots:
    // Runs one imported recording through the flows that the DetailView page starts by itself. It
    // then checks the transcript, the summary file, a single claude run, a single webhook request,
    // and the page's final status and tab.
    void importTranscribeSummarizeSend()
    {
        // The skip comes first, so a machine without espeak-ng skips the test rather than failing
        // it; the whisper check only runs once the WAV can be made.
        if (!test::haveTool(QStringLiteral("espeak-ng")))
            QSKIP("espeak-ng is not installed");
        QVERIFY(whisper::available());

        const QString wav = test::sandboxRoot() + QStringLiteral("/meeting.wav");
        // espeak-ng writes the spoken sentence into the WAV and must exit with 0. The English
        // words never reach the transcript, because the scripted segments decide what whisper
        // returns.
        QCOMPARE(test::run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, QStringLiteral("hello, the budget is decided next week")}), 0);
        // A model placed by hand: only its presence matters to the fake library.
        QDir().mkpath(QDir::homePath() + QStringLiteral("/whisper-models"));
        QFile model(QDir::homePath() + QStringLiteral("/whisper-models/ggml-small.bin"));
        QVERIFY(model.open(QIODevice::WriteOnly));
        model.write("placeholder");
        model.close();
        // The preference is stored before the library, registry and page are built on it.
        Preferences::instance().setValue(prefs::sttMethod, prefs::sttMethodWhisper);

        fakewhisper::Script script;
        script.segments = {{0, QByteArray("こんにちは、予算の話をします。")}, {150, QByteArray("来週までに決めます。")}};
        // The transcript and claude's input checked at the end both come from these two scripted
        // segments, not from the speech in the file.
        fakewhisper::reset(script);

        test::HttpsServer hook;
        QVERIFY(hook.start());
        // Every request gets a default Reply, and the server keeps each request so the end of the
        // test can count and read them.
        hook.setHandler([](const test::HttpsServer::Request &) { return test::HttpsServer::Reply{}; });
        AutomationRule rule = AutomationRule::make();
        rule.webhookURL = hook.url(QStringLiteral("/hook")).toString();
        // A new rule starts with confirm on, as the settings tests check; here it is turned off so
        // the send is expected to happen with no one answering.
        rule.confirm = false;
        automation::save({rule});

        test::FakeClaude claude;
        // The stored summary is later compared without the final newline, so the reply's trailing
        // newline is expected to be dropped.
        claude.setReply({.out = "## 要点\n- 予算は来週決める\n"});

        Library library;
        // waitFor runs the import coroutine to its end. The library is then reloaded before the
        // registry and page are built on it.
        const auto imported = QCoro::waitFor(library.importAudio(wav));
        QVERIFY(imported.has_value());
        library.reload();

        FlowRegistry registry(library);
        // The pointer is not kept; only constructing PageFlows against the registry matters here.
        new PageFlows(registry);
        QWidget window;
        // The page is parented to the window, so it goes away with the window at the end of the
        // test.
        auto *page = new DetailView(registry, library, imported->id, &window);
        window.resize(1000, 760);
        window.show();

        // Polls for up to 60 s until no flow runs for this recording and the page model is no
        // longer busy; both must hold before the results are read.
        QTRY_VERIFY_WITH_TIMEOUT(registry.runningFlows(imported->id) == 0 && !page->model().busy(), 60000);
        const auto transcript = imported->transcriptText();
        QVERIFY(transcript.has_value());
        QVERIFY2(transcript->contains(QStringLiteral("予算の話をします")), qPrintable(*transcript));
        // The summary file is named after the default template, and its contents are the claude
        // reply minus the trailing newline.
        QCOMPARE(imported->readText(summaryFileName(prefs::tplDefault)),
                 std::optional<QString>(QStringLiteral("## 要点\n- 予算は来週決める")));
        QCOMPARE(claude.runs().size(), 1);
        // The second segment in claude's input shows that the whole transcript was passed on, not
        // just its first segment.
        QVERIFY(claude.runs()[0].input.contains("来週までに決めます。"));
        QCOMPARE(hook.requests().size(), 1);
        QVERIFY(hook.requests()[0].body.contains(QStringLiteral("予算は来週決める").toUtf8()));
        // The status names the loopback host the webhook went to, and the page ends on the summary
        // tab.
        QCOMPARE(page->model().status(), QStringLiteral("Webhook に送りました（127.0.0.1）"));
        QCOMPARE(page->model().tab(), int(DetailModel::SummaryTab));
    }
};

// Runs offscreen under a QApplication, since this test shows real widgets.
HARKLOG_TEST_OFFSCREEN_MAIN(TestPageRoad, QApplication)

#include "test_page_road.moc"
