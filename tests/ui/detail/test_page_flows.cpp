// The recording page's flows on fixture recordings: the speech engine and the
// local model are stand-ins, the `claude` tool is the fake script, rules are
// stored for real and send to a loopback HTTPS server.
#include "fake_claude.h"
#include "https_server.h"
#include "test_env.h"

#include "ui/detail/automation_flow.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/detail_strings.h"
#include "ui/detail/page_flows.h"
#include "ui/detail/share_actions.h"
#include "ui/detail/summary_flows.h"
#include "ui/detail/transcription_flow.h"

#include "common/common_strings.h"
#include "common/fileio.h"
#include "library/library.h"
#include "library/markdown_export.h"
#include "library/summary_names.h"
#include "pipeline/ask.h"
#include "pipeline/claude_runner.h"
#include "pipeline/summary_strings.h"
#include "pipeline/summary_templates.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/automation_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimeZone>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <optional>

using namespace harklog;
namespace str = strings::detail;

namespace {

// Exercises the recording page's flows against a recording written into the library folder for
// each test: transcription, summarizing through the claude tool or the local model, automatic
// tagging, automation rules and Markdown export. World fills every FlowServices hook with a lambda
// that captures it. Each test sets fields such as engineSeconds, engineError or proposal, then
// reads enginePaths, localCalls and tagSummaries to see which services a flow called. Gate holds
// the engine or the tagger mid-call, so a test can act while a flow runs under FlowRegistry and
// PageFlows, then wait for runningFlows to reach zero. init wipes the recordings root, the
// preference keys the flows read and the server's requests before each test.
const QString kId = QStringLiteral("2025-06-02_103005");
// Every summarizer returns this same answer, so the summary file, the model, the tag request and
// the webhook body can each be compared with it.
const QString kAnswer = QStringLiteral("## 要点\n- 予算は来週決める");

// A switch that a coroutine can wait on: while closed is true, engineRun and tagRun await opened
// instead of returning.
class Gate : public QObject {
    Q_OBJECT
public:
    // False by default, so calls pass straight through unless a test closes the gate before the
    // flow reaches it.
    bool closed = false;
    // Clears the flag before emitting, so a call that arrives after the signal finds the gate open
    // instead of waiting for a second emission.
    void open()
    {
        closed = false;
        emit opened();
    }
signals:
    void opened();
};

// The outside world of the flows, as the test sets it.
struct World {
    // The value the injected clock returns. Only engineRun advances it, so the elapsed time a flow
    // reports equals engineSeconds summed over all engine calls.
    double now = 100.0;
    // With two tracks at 6.3 each, the clock moves 12.6, which the transcription status shows as
    // 13 seconds.
    double engineSeconds = 0; // how long each engine call takes on the injected clock
    // Each path handed to the transcriber, in call order. Its size is the number of engine calls.
    QStringList enginePaths;
    // When set, every engine call returns this error. The clock still moves first, so a failing
    // call also takes engineSeconds.
    std::optional<Error> engineError;
    QString sttMethod = prefs::sttMethodPlatform;
    // Returned by the whisperModel service. The transcription test expects a status naming
    // large-v3-turbo when this path is set and whisper is chosen.
    std::optional<QString> whisperModel;
    // When false, localModelUnavailable reports modelServerOff, and the automatic summary cannot
    // pick the local model.
    bool localAvailable = false;
    // Counts summarizeLocally calls; the transcription test expects exactly one for rows
    // summarized by mac.
    int localCalls = 0;
    QStringList tagSummaries; // what the tag model was asked about
    // Tags that every tagRun call returns. It is read when the call returns, so a test can change
    // it between calls.
    QStringList proposal;
    Gate engineGate;
    Gate tagGate;

    FlowServices services();
};

// Records the path, then suspends: on the gate if it is closed, otherwise for 1 ms, so the flow
// yields to the event loop before the result arrives. On success it returns two fixed segments at
// 1.0 s and 4.0 s.
QCoro::Task<Result<TranscriptSegments>> engineRun(World *w, QString path)
{
    w->enginePaths.append(path);
    if (w->engineGate.closed)
        co_await qCoro(&w->engineGate, &Gate::opened);
    else
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    w->now += w->engineSeconds;
    if (w->engineError)
        co_return *w->engineError;
    TranscriptSegments segments{{1.0, QStringLiteral("予算の話をします。")}, {4.0, QStringLiteral("来週決めます。")}};
    co_return segments;
}

// Counts the call and returns kAnswer after 1 ms. It never fails, so summaryFailures replaces
// summarizeLocally to test a failure.
QCoro::Task<Result<QString>> localRun(World *w)
{
    ++w->localCalls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return kAnswer;
}

// Records the summary it was asked about and may park on tagGate. It then returns proposal as it
// stands after the wait, which is how tagging checks the user's tags added meanwhile.
QCoro::Task<QStringList> tagRun(World *w, QString summary)
{
    w->tagSummaries.append(summary);
    if (w->tagGate.closed)
        co_await qCoro(&w->tagGate, &Gate::opened);
    QStringList proposal = w->proposal; // QCoro moves from what co_return names
    co_return proposal;
}

// Starts from FlowServices::standard() and overrides only the hooks World controls, so the claude
// runs still go through the standard path that FakeClaude answers.
FlowServices World::services()
{
    FlowServices s = FlowServices::standard();
    // The progress callback is dropped. Each lambda captures this, so World must outlive every
    // flow using these services; each test keeps World local and waits for its flows to end.
    s.transcriber = [this](QString path, ProgressFn) { return engineRun(this, path); };
    s.sttMethod = [this] { return sttMethod; };
    s.whisperModel = [this] { return whisperModel; };
    s.clock = [this] { return now; };
    // Reports nothing when the local model is available, else the message a flow would show for a
    // stopped model server.
    s.localModelUnavailable = [this]() -> std::optional<QString> {
        if (localAvailable)
            return std::nullopt;
        return strings::summary::modelServerOff;
    };
    // Ignores the prompt arguments and streaming callback; every local summary is kAnswer.
    s.summarizeLocally = [this](QString, QString, QString, std::function<void(QString)>) { return localRun(this); };
    s.suggestTags = [this](QString summary, QStringList) { return tagRun(this, summary); };
    return s;
}

// Builds the fixture recording with fixed id, title, date and audio name, applies the test's
// change, writes its info file and creates empty audio files so the engine has paths to receive.
Recording storeRecording(const std::function<void(Recording &)> &change = {})
{
    Recording r;
    r.id = kId;
    r.title = QStringLiteral("週次定例");
    // kId spells this same date and time, 2025-06-02 10:30:05.
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
    r.duration = 2700;
    r.audioName = QStringLiteral("audio.m4a");
    if (change)
        change(r);
    QDir().mkpath(r.folder());
    // QVERIFY expands to a plain return on failure, so it is wrapped in a lambda to let this
    // function still return a Recording. A failure only ends the lambda and is recorded.
    [&] { QVERIFY(Library::writeInfo(r).ok()); }();
    // The audio files are there (empty: the stand-in engine reads nothing).
    const QStringList audio = r.tracks.value_or(QStringList{}) << r.audioName;
    for (const QString &name : audio) {
        QFile file(r.filePath(name));
        [&] { QVERIFY(file.open(QIODevice::WriteOnly)); }();
    }
    return r;
}

// Returns void, so QVERIFY can be used directly; a failure returns from here and the caller
// continues.
void writeFile(const QString &path, const QString &text)
{
    QVERIFY(fileio::writeTextAtomically(path, text).ok());
}

// Reads a file from the recording's folder under the recordings root. It is nullopt when the file
// is absent, for example the transcript after an engine failure.
std::optional<QString> onDisk(const QString &name, const QString &id = kId)
{
    return fileio::readText(Library::recordingsRoot() + u'/' + id + u'/' + name);
}

// An empty tag is left unset. In automationLines, untagged rules fire, while a tagged rule fires
// only when its tag is among the recording's tags.
AutomationRule webhookRule(const QUrl &url, bool confirm, const QString &tag = QString())
{
    AutomationRule rule = AutomationRule::make();
    rule.webhookURL = url.toString();
    rule.confirm = confirm;
    rule.tag = tag;
    return rule;
}

} // namespace

class TestPageFlows : public QObject {
    Q_OBJECT

    test::HttpsServer m_server{true};

private slots:
    // The server starts once for the whole case. The default handler answers every request with a
    // default Reply.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setHandler([](const test::HttpsServer::Request &) { return test::HttpsServer::Reply{}; });
    }

    // Runs before each test function and data row. The recordings root and the listed preferences
    // start empty, and clearRequests makes request counts per test.
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        for (const QString &key : {prefs::tpl, prefs::autoSummarize, prefs::sumEngine, prefs::useMail,
                                   prefs::automationRules})
            Preferences::instance().remove(key);
        m_server.clearRequests();
    }

    // The first eleven columns are inputs and the last five are expected results.
    void transcription_data()
    {
        QTest::addColumn<int>("tracks"); // 0 absent, 1 both tracks, 2 present but empty
        QTest::addColumn<QString>("stt");
        QTest::addColumn<bool>("whisperModel");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("autoSummarize");
        QTest::addColumn<QString>("sumEngine");
        QTest::addColumn<bool>("summaryPresent");
        QTest::addColumn<bool>("claude");
        QTest::addColumn<bool>("local");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("engineFails");
        // Expected:
        QTest::addColumn<int>("engineCalls");
        QTest::addColumn<QString>("status");
        // Tab 1 is expected only when a transcript was written and no summary exists afterwards.
        // Otherwise the page stays on tab 0, including after an engine failure.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("summarizedBy");
        QTest::addColumn<bool>("written");

        const QString apple = prefs::sttMethodPlatform, whisper = prefs::sttMethodWhisper;
        const QString autoEngine = prefs::sumEngineAuto, mac = prefs::sumEngineLocal;
        // Statuses after an automatic summary, claude or local, each with argument 0.
        const QString claudeDone = str::claudeSummarized(0), localDone = str::summarized(0);
        // clang-format off
        QTest::newRow("by hand, standard, 12.5 s rounds to even")
            << 0 << apple << false << false << true << autoEngine << false << true << true << 12.5 << false
            << 1 << QStringLiteral("文字にしました（標準・12秒）") << 1 << "" << true;
        // 12.6 seconds rounds to 13. The existing summary keeps tab 0 and is not replaced, since
        // this run is by hand.
        QTest::newRow("by hand, whisper, 12.6 s, summary kept in front")
            << 0 << whisper << true << false << true << autoEngine << true << true << true << 12.6 << false
            << 1 << QStringLiteral("文字にしました（whisper・13秒）") << 0 << "" << true;
        // Each track is its own engine call, so the clock advances 6.3 twice: 12.6 shows as 13.
        // Nothing summarizes, because neither claude nor the local model is at hand.
        QTest::newRow("two tracks, each its own engine call")
            << 1 << apple << false << false << true << autoEngine << false << false << false << 6.3 << false
            << 2 << QStringLiteral("文字にしました（標準・13秒）") << 1 << "" << true;
        // Under the auto engine with both claude and the local model at hand, claude writes the
        // summary.
        QTest::newRow("automatic, claude found")
            << 0 << apple << false << true << true << autoEngine << false << true << true << 3.0 << false
            << 1 << claudeDone << 0 << "claude" << true;
        // With no claude tool, the auto engine falls to the local model, which counts as mac.
        QTest::newRow("automatic, local model only")
            << 0 << apple << false << true << true << autoEngine << false << false << true << 3.0 << false
            << 1 << localDone << 0 << "mac" << true;
        // The mac engine setting picks the local model even though claude is also at hand.
        QTest::newRow("automatic, sumEngine mac prefers the local model")
            << 0 << apple << false << true << true << mac << false << true << true << 3.0 << false
            << 1 << localDone << 0 << "mac" << true;
        // With the mac setting and no local model, no summary is made, and claude is not used in
        // its place.
        QTest::newRow("automatic, sumEngine mac without local model: none, even with claude")
            << 0 << apple << false << true << true << mac << false << true << false << 3.0 << false
            << 1 << QStringLiteral("文字にしました（標準・3秒）") << 1 << "" << true;
        QTest::newRow("automatic, no engine at hand")
            << 0 << apple << false << true << true << autoEngine << false << false << false << 3.0 << false
            << 1 << QStringLiteral("文字にしました（標準・3秒）") << 1 << "" << true;
        QTest::newRow("automatic, autoSummarize off")
            << 0 << apple << false << true << false << autoEngine << false << true << true << 3.0 << false
            << 1 << QStringLiteral("文字にしました（標準・3秒）") << 1 << "" << true;
        QTest::newRow("automatic, a summary exists")
            << 0 << apple << false << true << true << autoEngine << true << true << true << 3.0 << false
            << 1 << QStringLiteral("文字にしました（標準・3秒）") << 0 << "" << true;
        // An empty track list means no engine call and 0 seconds. An empty transcript file is
        // still written, and no summary follows although both engines are at hand.
        QTest::newRow("automatic, no track kept: empty transcript, no summary")
            << 2 << apple << false << true << true << autoEngine << false << true << true << 0.0 << false
            << 0 << QStringLiteral("文字にしました（標準・0秒）") << 1 << "" << true;
        // The status is the failure text followed by the engine's message. No transcript file is
        // written and no summary is attempted.
        QTest::newRow("engine fails: nothing written, nothing follows")
            << 0 << apple << false << true << true << autoEngine << false << true << true << 1.0 << true
            << 1 << QStringLiteral("文字にできませんでした：音声ファイルを開けませんでした") << 0 << "" << false;
        // clang-format on
    }

    // Prepares the recording, preferences, World and optional FakeClaude from the row, runs
    // transcribe to completion and checks calls, statuses, files and the summary.
    void transcription()
    {
        QFETCH(int, tracks);
        QFETCH(QString, stt);
        QFETCH(bool, whisperModel);
        QFETCH(bool, automatic);
        QFETCH(bool, autoSummarize);
        QFETCH(QString, sumEngine);
        QFETCH(bool, summaryPresent);
        QFETCH(bool, claude);
        QFETCH(bool, local);
        QFETCH(double, seconds);
        QFETCH(bool, engineFails);

        const Recording rec = storeRecording([&](Recording &r) {
            if (tracks == 1)
                r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
            else if (tracks == 2)
                r.tracks = QStringList{};
        });
        const QString tpl = prefs::tplDefault;
        if (summaryPresent)
            writeFile(rec.filePath(summaryFileName(tpl)), QStringLiteral("前のまとめ"));
        auto &settings = Preferences::instance();
        settings.setValue(prefs::autoSummarize, autoSummarize);
        settings.setValue(prefs::sumEngine, sumEngine);

        World w;
        w.sttMethod = stt;
        if (whisperModel)
            w.whisperModel = QStringLiteral("/models/ggml-large-v3-turbo.bin");
        w.localAvailable = local;
        w.engineSeconds = seconds;
        if (engineFails)
            w.engineError = Error{domains::quorvix, 1, QStringLiteral("音声ファイルを開けませんでした")};
        // The fake exists only when the row has claude. Without it the claude tool is not found,
        // as summaryFailures shows with claudeNotFound.
        std::optional<test::FakeClaude> fake;
        if (claude) {
            fake.emplace();
            fake->setReply({.out = kAnswer.toUtf8()});
        }

        Library library;
        // Flows take the model as a shared pointer, so they can keep it alive while they wait.
        auto model = std::make_shared<DetailModel>(library, kId);
        model->load();
        QStringList statuses;
        // Collects every status, so the first one and the whisper line can be checked after the
        // flow.
        connect(model.get(), &DetailModel::statusChanged, this, [&] { statuses.append(model->status()); });
        // waitFor spins the event loop until transcribe's task ends, including any automatic
        // summary it starts, so the summary checks below see its result.
        QCoro::waitFor(flows::transcribe(model, automatic, w.services()));

        QTEST(int(w.enginePaths.size()), "engineCalls");
        QTEST(model->status(), "status");
        QTEST(model->tab(), "tab");
        QVERIFY(!model->busy());
        QCOMPARE(statuses.value(0), str::transcribing);
        const QString whisperLine = QStringLiteral("whisper（large-v3-turbo）で文字にしています。録音の長さの数分の1ほどかかります");
        // The whisper progress line is expected only for whisper with the single audio file, not
        // with tracks.
        QCOMPARE(statuses.contains(whisperLine), stt == prefs::sttMethodWhisper && tracks == 0);
        // Two tracks are transcribed system.caf first, then mic.caf, the reverse of their listed
        // order.
        if (tracks == 1)
            QCOMPARE(w.enginePaths, QStringList({rec.filePath(QStringLiteral("system.caf")),
                                                 rec.filePath(QStringLiteral("mic.caf"))}));
        else if (tracks == 0)
            QCOMPARE(w.enginePaths, QStringList{rec.filePath(QStringLiteral("audio.m4a"))});

        QFETCH(bool, written);
        const auto transcript = onDisk(QStringLiteral("transcript.txt"));
        QCOMPARE(transcript.has_value(), written);
        if (written) {
            QCOMPARE(model->transcript(), *transcript);
            // The transcript is empty exactly when the track list was empty.
            QCOMPARE(transcript->isEmpty(), tracks == 2);
        }

        QFETCH(QString, summarizedBy);
        // A fake may exist yet not run. Only rows summarized by claude expect one run.
        QCOMPARE(fake ? int(fake->runs().size()) : 0, summarizedBy == QLatin1String("claude") ? 1 : 0);
        QCOMPARE(w.localCalls, summarizedBy == QLatin1String("mac") ? 1 : 0);
        const auto summary = onDisk(summaryFileName(tpl));
        if (!summarizedBy.isEmpty()) {
            QCOMPARE(summary, std::optional<QString>(kAnswer));
            QCOMPARE(model->summary(), kAnswer);
        } else {
            QCOMPARE(summary.has_value(), summaryPresent);
        }
    }

    // Three runs share one model and fake: plain, with mail, and failing. Each later run builds on
    // the preferences and files the earlier ones leave.
    void summaryThroughClaude()
    {
        const Recording rec = storeRecording([](Recording &r) {
            r.calendarTitle = QStringLiteral("予算会議");
            r.attendees = QStringList{QStringLiteral("佐藤 花子 <hanako@example.com>")};
            r.tracks = QStringList{QStringLiteral("mic.caf")};
        });
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 自分：予算の話\n"));
        writeFile(rec.filePath(QStringLiteral("memo.txt")), QStringLiteral("  来週まで\n"));
        test::FakeClaude fake;
        fake.setReply({.out = kAnswer.toUtf8() + "\n"});
        World w;
        Library library;
        auto model = std::make_shared<DetailModel>(library, kId);
        model->load();

        // The expected prompt comes from the same helpers. The memo file's "  来週まで\n" shows up
        // trimmed after the memo heading, as the next check requires.
        const QString prompt =
            buildSummaryPrompt(prefs::tplDefault, model->transcript(), promptContext(rec, {}, model->memo()));
        QVERIFY(prompt.contains(QStringLiteral("録った本人のメモ（文字起こしより優先して信じる）：\n来週まで")));
        QVERIFY(prompt.contains(QStringLiteral("会議名：予算会議")));

        // Plain run: the prompt byte for byte, no Gmail tools.
        QCoro::waitFor(flows::summarizeWithClaude(model, w.services()));
        QCOMPARE(fake.runs().size(), 1);
        QCOMPARE(fake.runs()[0].input, prompt.toUtf8());
        // The plain run passes no tools, the sonnet model and no third argument.
        QCOMPARE(fake.runs()[0].arguments, claudeArguments({}, QStringLiteral("sonnet"), std::nullopt));
        QCOMPARE(model->status(), str::claudeSummarized(0));
        // The fake printed kAnswer plus a newline, and the stored summary equals kAnswer, so the
        // trailing newline is dropped.
        QCOMPARE(onDisk(summaryFileName(prefs::tplDefault)), std::optional<QString>(kAnswer));
        // Tagging is asked about the stored answer once, after the summary is saved.
        QCOMPARE(w.tagSummaries, QStringList{kAnswer});

        // With the attendees' mail: the mail-aware request and its tools.
        Preferences::instance().setValue(prefs::useMail, true);
        // Clears the recorded runs, so the count below covers only the mail-aware run.
        fake.reset();
        QStringList statuses;
        connect(model.get(), &DetailModel::statusChanged, this, [&] { statuses.append(model->status()); });
        QCoro::waitFor(flows::summarizeWithClaude(model, w.services()));
        QCOMPARE(fake.runs().size(), 1);
        // Only the address inside the angle brackets of the attendee entry is handed to
        // mailAwarePrompt.
        QCOMPARE(fake.runs()[0].input,
                 mailAwarePrompt(prompt, QStringList{QStringLiteral("hanako@example.com")}).toUtf8());
        // Each allowed mail tool must appear somewhere in the joined command-line arguments.
        for (const QString &tool : mailAllowedTools)
            QVERIFY(fake.runs()[0].arguments.join(u' ').contains(tool));
        QVERIFY(statuses.contains(str::claudeSummarizingWithMail));

        // A failing run: its message alone; the file and the page keep the last answer.
        Preferences::instance().setValue(prefs::useMail, false);
        // A previous summary sits in both the file and the model, so the failing run can be shown
        // to keep both.
        writeFile(rec.filePath(summaryFileName(prefs::tplDefault)), QStringLiteral("前のまとめ"));
        model->setSummary(QStringLiteral("前のまとめ"));
        // Exit code 1 with stderr text. The status must carry the failure prefix and that text.
        fake.setReply({.err = "rate limited", .exitCode = 1});
        w.tagSummaries.clear();
        QCoro::waitFor(flows::summarizeWithClaude(model, w.services()));
        QVERIFY2(model->status().startsWith(strings::summary::claudeFailedPrefix), qPrintable(model->status()));
        QVERIFY(model->status().contains(QStringLiteral("rate limited")));
        QCOMPARE(model->summary(), QStringLiteral("前のまとめ"));
        QCOMPARE(onDisk(summaryFileName(prefs::tplDefault)), std::optional<QString>(QStringLiteral("前のまとめ")));
        // A failed run triggers no tagging.
        QVERIFY(w.tagSummaries.isEmpty());
        QVERIFY(!model->busy());
    }

    // Three failures on one model: no claude tool at all, a failing local model, and an answer
    // that cannot be written.
    void summaryFailures()
    {
        const Recording rec = storeRecording();
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 予算の話\n"));
        World w;
        Library library;
        auto model = std::make_shared<DetailModel>(library, kId);
        model->load();

        // No tool anywhere.
        QCoro::waitFor(flows::summarizeWithClaude(model, w.services()));
        QCOMPARE(model->status(), strings::summary::claudeNotFound);

        // The local model fails.
        w.localAvailable = true;
        FlowServices s = w.services();
        // A replacement hook that returns an error at once, without suspending.
        s.summarizeLocally = [](QString, QString, QString, std::function<void(QString)>) -> QCoro::Task<Result<QString>> {
            co_return Error{domains::quorvix, 1, strings::summary::modelOther};
        };
        QCoro::waitFor(flows::summarizeOnMac(model, s));
        // The local failure status is summarizeFailedPrefix followed by the error's message.
        QCOMPARE(model->status(), str::summarizeFailedPrefix + strings::summary::modelOther);

        // The answer cannot be stored: the write's message, no tags, no sending.
        QVERIFY(QDir().mkpath(rec.filePath(summaryFileName(prefs::tplDefault))));
        // A rule that needs no confirmation would post if reached, so the empty request list below
        // proves no sending after the failed write.
        automation::save({webhookRule(m_server.url(QStringLiteral("/hook")), false)});
        QCoro::waitFor(flows::summarizeOnMac(model, w.services()));
        QCOMPARE(model->status(), str::summarizeFailedPrefix + strings::common::fileWriteFailed);
        // Creating the fake makes claude available. Its failed write shows the plain write
        // message, while the local path adds summarizeFailedPrefix.
        test::FakeClaude fake;
        QCoro::waitFor(flows::summarizeWithClaude(model, w.services()));
        QCOMPARE(model->status(), strings::common::fileWriteFailed);
        QVERIFY(w.tagSummaries.isEmpty());
        QVERIFY(m_server.requests().isEmpty());
        // An answer that could not be stored is not shown on the page either.
        QCOMPARE(model->summary(), QString());
        QVERIFY(!model->busy());
    }

    // The template chosen when the summary starts owns its answer.
    void templateSwitchedMidRun()
    {
        const Recording rec = storeRecording();
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 予算の話\n"));
        automation::save({webhookRule(m_server.url(QStringLiteral("/hook")), false)});
        test::FakeClaude fake;
        // The 300 ms delay keeps the tool running long enough for the template preference to
        // change mid-run.
        fake.setReply({.out = kAnswer.toUtf8(), .delayMs = 300});
        World w;
        w.proposal = QStringList{QStringLiteral("予算")};
        Library library;
        // PageFlows starts flows through the registry, whose runningFlows count tells the test
        // when they have all ended.
        FlowRegistry registry(library);
        PageFlows flows(registry, w.services());
        auto model = registry.model(kId);
        model->pageOpened();
        model->load();
        // The memo tab is chosen before the run, so the check below shows the finished summary
        // does not switch tabs.
        model->setTab(DetailModel::MemoTab);

        // Returns true when the flow was started.
        QVERIFY(flows.summarizeWithClaude(model));
        QTRY_COMPARE(fake.runs().size(), 1); // the tool is running
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("議事録"));
        QTRY_COMPARE(registry.runningFlows(kId), 0);

        // The answer is stored under the template chosen at the start, and nothing is written
        // under the new one.
        QCOMPARE(onDisk(summaryFileName(prefs::tplDefault)), std::optional<QString>(kAnswer));
        QVERIFY(!onDisk(summaryFileName(QStringLiteral("議事録"))));
        // The page follows the new template, which has no summary, so it shows none.
        QCOMPARE(model->summary(), QString()); // 議事録 has no summary
        QCOMPARE(model->tab(), int(DetailModel::MemoTab));
        QVERIFY(fake.runs()[0].input.contains(templateBody(prefs::tplDefault).toUtf8()));
        // Tags and the rule got the answer itself.
        QCOMPARE(w.tagSummaries, QStringList{kAnswer});
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(m_server.requests()[0].body.contains(QStringLiteral("予算は来週決める").toUtf8()));
        // The status ends as the webhook line naming the loopback host.
        QCOMPARE(model->status(), QStringLiteral("Webhook に送りました（127.0.0.1）"));
    }

    // After a summary: tags first, then the rules, matched on the tagged record.
    void automationLines()
    {
        // Four rules: a tagged rule that matches, one needing confirmation, one the server
        // rejects, and one whose tag the recording never gets.
        const Recording rec = storeRecording();
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 予算の話\n"));
        const AutomationRule first = webhookRule(m_server.url(QStringLiteral("/a")), false, QStringLiteral("予算"));
        const AutomationRule asking = webhookRule(m_server.url(QStringLiteral("/b")), true);
        const AutomationRule failing = webhookRule(m_server.url(QStringLiteral("/fail")), false);
        AutomationRule otherTag = webhookRule(m_server.url(QStringLiteral("/c")), false, QStringLiteral("人事"));
        automation::save({first, asking, failing, otherTag});
        // Replies with status 500 for /fail only; every other target gets the default reply.
        m_server.setHandler([](const test::HttpsServer::Request &request) {
            test::HttpsServer::Reply reply;
            if (request.target == "/fail")
                reply.status = 500;
            return reply;
        });
        World w;
        w.localAvailable = true;
        w.proposal = QStringList{QStringLiteral("予算"), QStringLiteral("来週")};
        Library library;
        auto model = std::make_shared<DetailModel>(library, kId);
        model->pageOpened();
        model->load();
        // Counts confirmation sheets requested for rules that ask first.
        QSignalSpy sheet(model.get(), &DetailModel::automationConfirmationRequested);

        QCoro::waitFor(flows::summarizeOnMac(model, w.services()));
        // init does not reset the handler, so the default is restored here before later tests run.
        m_server.setHandler([](const test::HttpsServer::Request &) { return test::HttpsServer::Reply{}; });

        // The proposal is stored before the rules run, which is why the rule tagged 予算 fires while
        // the one tagged 人事 does not.
        QCOMPARE(library.recording(kId)->tags, std::optional<QStringList>(w.proposal));
        QCOMPARE(model->tags(), w.proposal);
        QStringList targets;
        for (const auto &request : m_server.requests())
            targets.append(QString::fromUtf8(request.target));
        // Only the two rules without confirmation send, in saved order; the asking rule waits and
        // the 人事 rule is skipped.
        QCOMPARE(targets, QStringList({QStringLiteral("/a"), QStringLiteral("/fail")}));
        // One status part per rule that sent, joined by "／": first the success line, then the
        // failure reported with a Webhook prefix.
        const QStringList parts = model->status().split(QStringLiteral("／"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0], QStringLiteral("Webhook に送りました（127.0.0.1）"));
        QVERIFY2(parts[1].startsWith(QStringLiteral("Webhook：")), qPrintable(parts[1]));
        // One sheet holds the asking rule alone, with the answer it would send.
        QCOMPARE(sheet.size(), 1);
        QCOMPARE(model->pendingRules(), QList<AutomationRule>{asking});
        QCOMPARE(model->pendingSummary(), kAnswer);
        QVERIFY(!model->busy());

        // No page shows the recording: the sheet is dropped, not kept for later.
        model->pageClosed();
        model->setPendingRules({});
        QCoro::waitFor(flows::summarizeOnMac(model, w.services()));
        // With no page open, the asking rule raises no sheet and is not kept.
        QCOMPARE(sheet.size(), 1);
        QVERIFY(model->pendingRules().isEmpty());
    }

    // Four autoTag calls on one model: user tags added mid-wait, an unforced call on a tagged
    // recording, a forced replacement, and a forced empty proposal.
    void tagging()
    {
        storeRecording();
        World w;
        w.proposal = QStringList{QStringLiteral("予算")};
        Library library;
        auto model = std::make_shared<DetailModel>(library, kId);
        model->load();

        // Tags the user adds while the model thinks win over the proposal.
        w.tagGate.closed = true;
        // The task starts at once and runs until it parks on tagGate, after tagSummaries has
        // recorded the request.
        auto pending = flows::autoTag(model, false, kAnswer, w.services());
        QTRY_COMPARE(w.tagSummaries.size(), 1);
        // A tag added while the request waits. The stored tags below show it kept and the proposal
        // dropped.
        model->addTag(QStringLiteral("手動"));
        w.tagGate.open();
        // The task is moved into waitFor because a QCoro task cannot be copied.
        QCoro::waitFor(std::move(pending));
        QCOMPARE(library.recording(kId)->tags, std::optional<QStringList>(QStringList{QStringLiteral("手動")}));

        // Without force, tagged recordings are not asked about at all.
        QCoro::waitFor(flows::autoTag(model, false, kAnswer, w.services()));
        // Still one request: an unforced call on a recording that has tags never asks the tag
        // model.
        QCOMPARE(w.tagSummaries.size(), 1);

        // Forced: the proposal replaces them; an empty one is reported and changes nothing.
        QCoro::waitFor(flows::autoTag(model, true, kAnswer, w.services()));
        QCOMPARE(model->tags(), w.proposal);
        QCOMPARE(library.recording(kId)->tags, std::optional<QStringList>(w.proposal));
        w.proposal.clear();
        // An empty forced proposal sets tagsFailed and leaves the stored 予算 tag as it was.
        QCoro::waitFor(flows::autoTag(model, true, kAnswer, w.services()));
        QCOMPARE(model->status(), str::tagsFailed);
        QCOMPARE(library.recording(kId)->tags, std::optional<QStringList>(QStringList{QStringLiteral("予算")}));
    }

    // Opening the page again while its automatic transcription runs starts
    // nothing new: one engine call, one summary, one automation run.
    void reopenDuringAutomaticTranscription()
    {
        storeRecording();
        automation::save({webhookRule(m_server.url(QStringLiteral("/hook")), false)});
        test::FakeClaude fake;
        fake.setReply({.out = kAnswer.toUtf8()});
        World w;
        // The closed gate keeps the automatic transcription in its engine call while the page
        // closes and reopens.
        w.engineGate.closed = true;
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, w.services());

        auto page = registry.model(kId);
        // Opening and loading a recording with no transcript starts the automatic transcription,
        // shown by the single engine path.
        page->pageOpened();
        page->load();
        QTRY_COMPARE(w.enginePaths.size(), 1);
        QVERIFY(page->busy());
        page->pageClosed();
        page.reset(); // the page goes; the flow keeps its model

        // The second page shows transcribing and busy from the running flow, and starts no engine
        // call of its own.
        auto again = registry.model(kId);
        again->pageOpened();
        again->load();
        QCOMPARE(again->status(), str::transcribing);
        QVERIFY(again->busy());
        // Both refuse while the automatic transcription runs.
        QVERIFY(!flows.transcribe(again));
        QVERIFY(!flows.summarizeWithClaude(again));

        // Once the engine returns, the automatic chain runs to its end: one claude run, one
        // webhook post, and the answer on the second page.
        w.engineGate.open();
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QCOMPARE(w.enginePaths.size(), 1);
        QCOMPARE(fake.runs().size(), 1);
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(again->summary(), kAnswer);
        QCOMPARE(again->status(), QStringLiteral("Webhook に送りました（127.0.0.1）"));
    }

    // No page holds the model while the flow waits: it still writes, and the
    // model goes once the flow ends.
    void pageGoneWhileFlowWaits()
    {
        storeRecording();
        World w;
        w.engineGate.closed = true;
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, w.services());
        // Watches the model without owning it, so its deletion can be observed.
        QPointer<DetailModel> watched;
        {
            auto page = registry.model(kId);
            watched = page.get();
            page->pageOpened();
            page->load();
            page->pageClosed();
        }
        QTRY_COMPARE(w.enginePaths.size(), 1);
        w.engineGate.open();
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QVERIFY(onDisk(QStringLiteral("transcript.txt")).has_value());
        // QTRY waits until the model is destroyed, which follows the end of the flow.
        QTRY_VERIFY(watched.isNull());
    }

    // A recording sent to the Trash during a flow gets nothing written and nothing sent.
    void trashDuringFlow()
    {
        const Recording rec = storeRecording();
        automation::save({webhookRule(m_server.url(QStringLiteral("/hook")), false)});
        test::FakeClaude fake;
        fake.setReply({.out = kAnswer.toUtf8(), .delayMs = 300});
        World w;
        w.engineGate.closed = true;
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, w.services());
        auto model = registry.model(kId);
        model->pageOpened();
        model->load(); // the automatic transcription waits on the engine
        QTRY_COMPARE(w.enginePaths.size(), 1);
        // Trashing while the engine waits; the transcript must not be written once the engine
        // returns.
        QVERIFY(model->moveToTrash().ok());
        w.engineGate.open();
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QVERIFY(!QFileInfo::exists(rec.folder()));
        // The automatic chain stops with the trash, so claude never runs.
        QVERIFY(fake.runs().isEmpty());

        // Trashed while Claude summarises: no summary file, no tags, no rule run.
        storeRecording();
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 予算の話\n"));
        library.reload();
        model->load();
        QVERIFY(flows.summarizeWithClaude(model));
        QTRY_COMPARE(fake.runs().size(), 1);
        // Trashing while the delayed claude reply is pending; the answer must be dropped.
        QVERIFY(model->moveToTrash().ok());
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QVERIFY(!QFileInfo::exists(rec.folder()));
        QVERIFY(w.tagSummaries.isEmpty());
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(!model->busy());
    }

    // Flows count: a Gmail draft ending during a summary leaves the page busy.
    void busyCountsFlows()
    {
        // The attendee's address gives the thank-you mail draft a recipient.
        const Recording rec =
            storeRecording([](Recording &r) { r.attendees = QStringList{QStringLiteral("hanako@example.com")}; });
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n"));
        test::FakeClaude fake;
        fake.setReply({.out = "https://mail.google.com/mail/#drafts/1"});
        World w;
        w.engineGate.closed = true;
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, w.services());
        auto model = registry.model(kId);
        model->load();
        model->setSummary(kAnswer);
        // A transcription started by hand, held by the closed gate, blocks other content flows.
        QVERIFY(flows.transcribe(model));
        QVERIFY(!flows.canStartContentFlow(*model));
        // A mail draft is not a content flow, so it may start beside the transcription.
        QVERIFY(flows.draftThankYouMail(model)); // beside the content flow
        QTRY_COMPARE(model->status(), str::gmailDraftedPrefix + QStringLiteral("https://mail.google.com/mail/#drafts/1"));
        // The draft has finished but the transcription still counts, so the page stays busy.
        QVERIFY(model->busy());
        // Tagging with AI is refused while the content flow runs.
        QVERIFY(!flows.tagWithAI(model));
        w.engineGate.open();
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QVERIFY(!model->busy());
    }

    // A chosen name gets ".md" unless it has it; an existing file is replaced
    // only when the person agrees, and the question names that file.
    void exportName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing"); // a file there before, or none
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("written");  // the file that holds the export, or none
        QTest::addColumn<QString>("asked");    // the name in the replace question, or none
        QTest::newRow("no extension") << "export1" << "" << true << "export1.md" << "";
        // A non-.md extension is kept and .md is appended after it.
        QTest::newRow("other extension") << "notes.txt" << "" << true << "notes.txt.md" << "";
        QTest::newRow("already .md") << "notes.md" << "" << true << "notes.md" << "";
        // The .md check ignores case, so NOTES.MD is written as typed.
        QTest::newRow("upper-case .MD") << "NOTES.MD" << "" << true << "NOTES.MD" << "";
        // Only the final name is checked for a clash, so a file named as typed raises no question
        // and stays untouched.
        QTest::newRow("the typed name exists, not the final one") << "notes.txt" << "notes.txt" << true
                                                                  << "notes.txt.md" << "";
        QTest::newRow("final file exists, replaced") << "export1" << "export1.md" << true << "export1.md"
                                                     << "export1.md";
        // Refusing the replacement writes nothing and leaves the status empty.
        QTest::newRow("final file exists, kept") << "notes.txt" << "notes.txt.md" << false << "" << "notes.txt.md";
    }
    // Runs exportMarkdown with a chooser that returns the row's name and a replace question that
    // records the name asked and answers agree.
    void exportName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(bool, agree);
        QFETCH(QString, written);
        QFETCH(QString, asked);
        storeRecording();
        Library library;
        DetailModel model(library, kId);
        model.load();
        model.setSummary(kAnswer);
        // Each row gets its own folder, named from a hash of its data tag, so files from one row
        // cannot appear in another.
        const QString folder = test::sandboxRoot() + QStringLiteral("/export-") + QString::number(qHash(QTest::currentDataTag()));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!existing.isEmpty())
            writeFile(folder + u'/' + existing, QStringLiteral("前からある"));

        QStringList questions;
        // The chooser ignores the proposed name. The question callback is called only when the
        // final file already exists.
        flows::exportMarkdown(
            model, [&](const QString &) { return std::optional<QString>(folder + u'/' + chosen); },
            [&](const QString &name) {
                questions.append(name);
                return agree;
            });
        QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
        const QByteArray exported = markdownExport(model.title(), library.recording(kId).value(), prefs::tplDefault,
                                                   kAnswer, model.transcript());
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        // Nothing written: the folder holds only the old file, unchanged, and the status stays
        // empty.
        if (written.isEmpty()) {
            QCOMPARE(files, QStringList{existing});
            QCOMPARE(fileio::readBytes(folder + u'/' + existing), std::optional<QByteArray>(QByteArray("前からある")));
            QCOMPARE(model.status(), QString());
            return;
        }
        QCOMPARE(fileio::readBytes(folder + u'/' + written), std::optional<QByteArray>(exported));
        QCOMPARE(model.status(), str::exportedPrefix + written);
        // When the typed name existed but differs from the final one, the old file is left as it
        // was.
        if (!existing.isEmpty() && existing != written)
            QCOMPARE(fileio::readBytes(folder + u'/' + existing), std::optional<QByteArray>(QByteArray("前からある")));
    }

    // Three exports: a cancelled chooser, a written target, and a target whose folder does not
    // exist.
    void exportThroughChooser()
    {
        // A title with a slash checks the file name proposed to the chooser.
        const Recording rec = storeRecording([](Recording &r) { r.title = QStringLiteral("a/b 定例"); });
        writeFile(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n"));
        Library library;
        DetailModel model(library, kId);
        model.load();
        model.setSummary(kAnswer);
        const QString target = test::sandboxRoot() + QStringLiteral("/out.md");

        QString proposed;
        flows::exportMarkdown(model, [&](const QString &name) -> std::optional<QString> {
            proposed = name;
            return std::nullopt;
        });
        // The chooser is offered exportFileName of the title and the id.
        QCOMPARE(proposed, exportFileName(QStringLiteral("a/b 定例"), kId));
        QCOMPARE(model.status(), QString()); // cancelled: nothing said

        flows::exportMarkdown(model, [&](const QString &) { return std::optional<QString>(target); });
        QCOMPARE(model.status(), str::exportedPrefix + QStringLiteral("out.md"));
        QCOMPARE(fileio::readBytes(target),
                 std::optional<QByteArray>(markdownExport(QStringLiteral("a/b 定例"), library.recording(kId).value(),
                                                          prefs::tplDefault, kAnswer, model.transcript())));

        // The folder does not exist and is not created, so the write fails and the status reports
        // exportFailedPrefix with the write message.
        flows::exportMarkdown(model, [&](const QString &) {
            return std::optional<QString>(test::sandboxRoot() + QStringLiteral("/missing/out.md"));
        });
        QCOMPARE(model.status(), str::exportFailedPrefix + strings::common::fileWriteFailed);
    }
};

HARKLOG_TEST_GUIAPP_MAIN(TestPageFlows)

#include "test_page_flows.moc"
