// whisper runs through the speech engine as the page starts them, with our
// binding on the fake libwhisper: their turns, what a waiting run says, and
// long audio taken a window at a time.
#include "pipeline/speech_engine.h"
#include "pipeline/speech_strings.h"
#include "pipeline/transcript_builder.h"

#include "platform/audio/audio_decode.h"
#include "platform/paths.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"

#include "fake_whisper_control.h"
#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>

#include <numeric>

using namespace harklog;

namespace {

QString fixture(const QString &name)
{
    return QDir::tempPath() + QStringLiteral("/whisper-runs/") + name;
}

bool sox(const QStringList &args)
{
    QByteArray out;
    const int rc = test::run(QStringLiteral("sox"), args, &out);
    if (rc != 0)
        qWarning("sox failed: %s", out.constData());
    return rc == 0;
}

// Collects the progress texts of one run, as the page's status line gets them.
struct Lines {
    QStringList texts;
    ProgressFn fn()
    {
        return [this](const QString &text) { texts << text; };
    }
};

} // namespace

class TestWhisperRuns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void aWaitingRunSaysSoUntilItsTurn_data();
    void aWaitingRunSaysSoUntilItsTurn();
    void aRunNobodyAwaitsStillGivesUpItsTurn();
    void longAudioGoesInWindowsWithTheirOffsets_data();
    void longAudioGoesInWindowsWithTheirOffsets();
};

void TestWhisperRuns::initTestCase()
{
    // Our binding on the fake library, not the stand-in of a build without whisper.
    QVERIFY(whisper::available());
    QVERIFY(test::haveTool(QStringLiteral("sox")));
    QDir().mkpath(fixture({}));
    const QString model = paths::modelsRoot() + QStringLiteral("/ggml-large-v3-turbo.bin");
    QDir().mkpath(paths::modelsRoot());
    QFile f(model);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("lmgg");
    Preferences::instance().setValue(prefs::sttMethod, prefs::sttMethodWhisper);
    QCOMPARE(speech_engine::effectiveSTTMethod(), prefs::sttMethodWhisper);
}

void TestWhisperRuns::cleanupTestCase()
{
    QDir(fixture({})).removeRecursively();
    QDir(paths::modelsRoot()).removeRecursively();
    Preferences::instance().remove(prefs::sttMethod);
}

void TestWhisperRuns::aWaitingRunSaysSoUntilItsTurn_data()
{
    QTest::addColumn<QString>("secondFile");
    QTest::addColumn<QString>("usual");
    QTest::newRow("a single file") << "meeting.wav" << strings::speech::whisperRunning(QStringLiteral("large-v3-turbo"));
    QTest::newRow("the other side's track") << transcript::systemTrack << strings::speech::transcribingOther;
    QTest::newRow("the user's track") << transcript::micTrack << strings::speech::transcribingSelf;
}

void TestWhisperRuns::aWaitingRunSaysSoUntilItsTurn()
{
    QFETCH(QString, secondFile);
    QFETCH(QString, usual);
    const QString first = fixture(QStringLiteral("first.wav"));
    const QString second = fixture(secondFile);
    QVERIFY(sox({"-n", "-r", "16000", "-c", "1", "-b", "16", first, "synth", "1", "sine", "440"}));
    QVERIFY(sox({"-n", "-r", "48000", "-c", "1", "-b", "16", "-t", "wav", second, "synth", "2", "sine", "440"}));

    fakewhisper::Script script;
    script.holdUntilReleased = true;
    script.segments = {{50, QByteArray("はい")}};
    fakewhisper::reset(script);

    Lines firstLines, secondLines;
    auto firstRun = speech_engine::transcribe(first, firstLines.fn());
    auto secondRun = speech_engine::transcribe(second, secondLines.fn());
    fakewhisper::waitUntilComputing();
    QTest::qWait(100); // time for a second run that did not wait to start
    QCOMPARE(fakewhisper::seen().sampleCounts, QList<int>{16000});
    QCOMPARE(firstLines.texts, QStringList{});
    QCOMPARE(secondLines.texts, QStringList{strings::speech::whisperWaiting});

    // The first ends; only then does the second load the model and compute.
    fakewhisper::release();
    const auto firstResult = QCoro::waitFor(std::move(firstRun));
    QVERIFY(firstResult.ok());
    QCOMPARE(firstResult.value(), (TranscriptSegments{{0.5, QStringLiteral("はい")}}));
    fakewhisper::waitUntilComputing();
    QCOMPARE(fakewhisper::seen().sampleCounts, (QList<int>{16000, 32000}));
    QTRY_COMPARE(secondLines.texts, (QStringList{strings::speech::whisperWaiting, usual}));
    QCOMPARE(fakewhisper::seen().calls.count(QStringLiteral("whisper_init_from_file_with_params")), 2);

    fakewhisper::release();
    const auto secondResult = QCoro::waitFor(std::move(secondRun));
    QVERIFY(secondResult.ok());
    QCOMPARE(secondResult.value(), (TranscriptSegments{{0.5, QStringLiteral("はい")}}));
    QCOMPARE(firstLines.texts, QStringList{});

    // With nothing running, the next run starts at once and says nothing of waiting.
    fakewhisper::reset(fakewhisper::Script{.segments = {{0, QByteArray("次")}}});
    Lines third;
    QVERIFY(QCoro::waitFor(speech_engine::transcribe(first, third.fn())).ok());
    QCOMPARE(third.texts, QStringList{});
}

void TestWhisperRuns::aRunNobodyAwaitsStillGivesUpItsTurn()
{
    const QString audio = fixture(QStringLiteral("short.wav"));
    QVERIFY(sox({"-n", "-r", "16000", "-c", "1", "-b", "16", audio, "synth", "1", "sine", "440"}));
    fakewhisper::Script script;
    script.holdUntilReleased = true;
    fakewhisper::reset(script);

    auto running = speech_engine::transcribe(audio, {});
    fakewhisper::waitUntilComputing();
    // Its page went away while it waited: nobody awaits its result any more
    // (the page's progress outlives it, as a page's guarded callback does).
    Lines gone;
    {
        auto abandoned = speech_engine::transcribe(audio, gone.fn());
        QCOMPARE(gone.texts, QStringList{strings::speech::whisperWaiting});
    }
    Lines last;
    auto lastRun = speech_engine::transcribe(audio, last.fn());
    fakewhisper::release();
    QVERIFY(QCoro::waitFor(std::move(running)).ok());
    fakewhisper::waitUntilComputing(); // the abandoned run, in its turn
    fakewhisper::release();
    fakewhisper::waitUntilComputing(); // then the last one
    fakewhisper::release();
    QVERIFY(QCoro::waitFor(std::move(lastRun)).ok());
    QCOMPARE(last.texts, (QStringList{strings::speech::whisperWaiting,
                                      strings::speech::whisperRunning(QStringLiteral("large-v3-turbo"))}));
    QCOMPARE(fakewhisper::seen().sampleCounts.size(), 3);
}

void TestWhisperRuns::longAudioGoesInWindowsWithTheirOffsets_data()
{
    // Tone with one quiet second after `before` seconds, then `after` seconds more.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("windowCount");
    QTest::newRow("six minutes, quiet at 4:51: cut there") << 291 << 68 << 2;
    QTest::newRow("five minutes and a quarter: no window of a moment") << 299 << 15 << 1;
}

void TestWhisperRuns::longAudioGoesInWindowsWithTheirOffsets()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, windowCount);
    const QString first = fixture(QStringLiteral("before.wav"));
    const QString second = fixture(QStringLiteral("after.wav"));
    const QString audio = fixture(QStringLiteral("long.flac"));
    QVERIFY(sox({"-n", "-r", "16000", "-c", "1", "-b", "16", first, "synth", QString::number(before), "sine", "440",
                 "vol", "0.1", "pad", "0", "1"}));
    QVERIFY(sox({"-n", "-r", "16000", "-c", "1", "-b", "16", second, "synth", QString::number(after), "sine", "440",
                 "vol", "0.1"}));
    QVERIFY(sox({first, second, audio}));
    fakewhisper::Script script;
    script.segments = {{150, QByteArray("一")}, {2500, QByteArray("二")}};
    fakewhisper::reset(script);
    const auto result = QCoro::waitFor(speech_engine::transcribe(audio, {}));
    QVERIFY(result.ok());

    // The windows cover the audio, the first ending in the quiet second.
    const QList<int> windows = fakewhisper::seen().sampleCounts;
    QCOMPARE(windows.size(), windowCount);
    QCOMPARE(std::accumulate(windows.begin(), windows.end(), 0), (before + 1 + after) * 16000);
    TranscriptSegments expected{{1.5, QStringLiteral("一")}, {25.0, QStringLiteral("二")}};
    if (windowCount == 2) {
        const double offset = windows[0] / 16000.0;
        QVERIFY2(offset > before && offset < before + 1, qPrintable(QString::number(offset)));
        expected << TranscriptSegment{offset + 1.5, QStringLiteral("一")}
                 << TranscriptSegment{offset + 25.0, QStringLiteral("二")};
    }
    QCOMPARE(result.value(), expected);
    // One model for all windows.
    QCOMPARE(fakewhisper::seen().calls.count(QStringLiteral("whisper_init_from_file_with_params")), 1);
}

HARKLOG_TEST_MAIN(TestWhisperRuns)
#include "test_whisper_runs.moc"
