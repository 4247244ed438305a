/*
 * Runs the whisper binding against a fake library that records every call, parameter and sample it
 * receives and answers with scripted segments. Each test first calls fakewhisper::reset,
 * optionally with a Script of segments, a load failure, a result code or an endless computation.
 * It then calls whisper::run over audio from a WindowSource and checks the outcome together with
 * fakewhisper::seen(). windowsOf turns a list of sample windows into such a source and gives each
 * window its start in samples. The tests cover parameters, call order, text cleanup across
 * segments, per-window timing, stopping, and freeing the context on each path tried.
 */
#include "platform/whisper/whisper_api.h"

#include "fake_whisper_control.h"
#include "test_env.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using namespace harklog;

namespace {

// The audio as the given windows, one after another.
whisper::WindowSource windowsOf(QList<QList<float>> windows)
{
    // Shared pointers let the returned callable be copied while every copy draws from one queue
    // and one running position.
    auto left = std::make_shared<QList<QList<float>>>(std::move(windows));
    auto at = std::make_shared<qsizetype>(0);
    // Returns false once the windows run out, which ends the run. Each call hands over the next
    // window with its start, counted as the samples before it: windows of 48000, 32000 and 8000
    // samples get starts 0, 48000 and 80000.
    return [left, at](QList<float> &samples, qsizetype &start) {
        if (left->isEmpty())
            return false;
        samples = left->takeFirst();
        start = *at;
        *at += samples.size();
        return true;
    };
}

// One sample of silence.
whisper::WindowSource oneSample()
{
    // A single window holding one zero sample, enough to make run compute once and report the
    // scripted segments.
    return windowsOf({{0.0f}});
}

} // namespace

// Our binding, compiled against a fake libwhisper that records what it is given.
class TestWhisperBinding : public QObject {
    Q_OBJECT
private slots:
    void passesTheFixedParameters();
    void setsTheLogOncePerProcess();
    void keepsTrimmedSegmentsInOrder();
    void carriesCutCharactersToTheNextSegment_data();
    void carriesCutCharactersToTheNextSegment();
    void failuresFreeTheContext_data();
    void failuresFreeTheContext();
    void windowsShareOneModelAndCarryTheirOffsets();
    void stopEndsARunningComputation();
    void stopBeforeTheRunLoadsNothing();
    void threadCount_data();
    void threadCount();
};

void TestWhisperBinding::passesTheFixedParameters()
{
    whisper::quietLog();
    fakewhisper::reset();
    const QList<float> samples{0.5f, -0.25f, 0.125f};
    const auto outcome = whisper::run(QStringLiteral("/models/ggml-small.bin"), windowsOf({samples}));
    QCOMPARE(outcome.status, whisper::RunStatus::Ok);
    const auto &seen = fakewhisper::seen();
    // The exact sequence is fixed: default context parameters, load, default full parameters, one
    // full computation, reading the segment count, then freeing. Any extra or reordered library
    // call fails this comparison.
    const QStringList order{"whisper_context_default_params", "whisper_init_from_file_with_params",
                            "whisper_full_default_params", "whisper_full", "whisper_full_n_segments", "whisper_free"};
    QCOMPARE(seen.calls, order);
    QVERIFY(!seen.abortCallbackSet); // nothing asked to be able to stop this run
    QCOMPARE(seen.modelPath, QByteArray("/models/ggml-small.bin"));
    QVERIFY(seen.contextParams.use_gpu);
    QVERIFY(seen.contextParams.flash_attn);
    QCOMPARE(seen.contextParams.gpu_device, 3); // left at its default
    QCOMPARE(seen.defaultStrategyAsked, int(WHISPER_SAMPLING_BEAM_SEARCH));
    const whisper_full_params &p = seen.fullParams;
    QCOMPARE(p.strategy, WHISPER_SAMPLING_BEAM_SEARCH);
    // Ties the thread count to the same helper tested in threadCount, given the machine's
    // processor count.
    QCOMPARE(p.n_threads, whisper::threadCount(QThread::idealThreadCount()));
    QCOMPARE(p.n_max_text_ctx, 0);
    QVERIFY(p.no_context);
    QVERIFY(!p.print_special && !p.print_progress && !p.print_realtime && !p.print_timestamps);
    QCOMPARE(seen.language, QByteArray("ja"));
    QCOMPARE(p.greedy.best_of, 5);
    QCOMPARE(p.beam_search.beam_size, 5);
    // Everything else stays at the library's defaults.
    QCOMPARE(p.offset_ms, 7);
    QVERIFY(p.translate);
    QVERIFY(p.single_segment);
    QCOMPARE(p.beam_search.patience, -1.0f);
    // The three samples reach the library unchanged, in one call, together with their count.
    QCOMPARE(seen.sampleCount, 3);
    QCOMPARE(seen.samples, samples);
    // Zero live contexts means the loaded model was freed before run returned.
    QCOMPARE(seen.contextsAlive, 0);
}

void TestWhisperBinding::setsTheLogOncePerProcess()
{
    // Runs on two threads and more calls: the log is set once, to a discarding callback.
    fakewhisper::reset();
    whisper::quietLog();
    // The first run is on another thread and is joined before the second, so the calls come from
    // two threads without overlapping.
    std::thread other([&] { whisper::run(QStringLiteral("m.bin"), oneSample()); });
    other.join();
    QCOMPARE(whisper::run(QStringLiteral("m.bin"), oneSample()).status, whisper::RunStatus::Ok);
    const fakewhisper::LogSeen log = fakewhisper::logSeen();
    // After reset, exactly one log setting is recorded, with a callback and null user data,
    // despite the quietLog call and the two runs.
    QCOMPARE(log.count, 1);
    QVERIFY(log.callbackSet);
    QVERIFY(log.userDataNull);
}

void TestWhisperBinding::keepsTrimmedSegmentsInOrder()
{
    fakewhisper::Script script;
    // Of these five segments, the one without text and the one of only whitespace give no piece.
    // The rest are trimmed of surrounding spaces and line breaks.
    script.segments = {{0, QByteArray(" こんにちは \n")},
                       {150, std::nullopt},
                       {300, QByteArray(" \n\t ")},
                       {1234, QByteArray("\n今日は晴れです。")},
                       {900, QByteArray("順番どおり")}};
    fakewhisper::reset(script);
    const auto outcome = whisper::run(QStringLiteral("m.bin"), oneSample());
    QCOMPARE(outcome.status, whisper::RunStatus::Ok);
    QCOMPARE(outcome.pieces.size(), 3);
    QCOMPARE(outcome.pieces[0].start, 0.0);
    QCOMPARE(outcome.pieces[0].text, QStringLiteral("こんにちは"));
    // Segment times are in hundredths of a second, so 1234 becomes 12.34.
    QCOMPARE(outcome.pieces[1].start, 12.34);
    QCOMPARE(outcome.pieces[1].text, QStringLiteral("今日は晴れです。"));
    // Pieces keep the library's order even though this start of 9.0 is earlier than the one before
    // it; nothing sorts them.
    QCOMPARE(outcome.pieces[2].start, 9.0);
    QCOMPARE(outcome.pieces[2].text, QStringLiteral("順番どおり"));
    QCOMPARE(fakewhisper::seen().calls.last(), QStringLiteral("whisper_free"));
    QCOMPARE(fakewhisper::seen().contextsAlive, 0);
}

void TestWhisperBinding::carriesCutCharactersToTheNextSegment_data()
{
    // "日本" is E6 97 A5 E6 9C AC; "🎉" is F0 9F 8E 89.
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three-byte character cut after one byte")
        << QList<QByteArray>{"\xE6\x97\xA5\xE6", "\x9C\xAC\xE3\x81\xA7\xE3\x81\x99"}
        << QStringList{"日", "本です"};
    QTest::newRow("three-byte character cut after two bytes")
        << QList<QByteArray>{" 日\xE6\x9C", "\xAC "} << QStringList{"日", "本"};
    QTest::newRow("four-byte character cut after three bytes")
        << QList<QByteArray>{"乾杯\xF0\x9F\x8E", "\x89!"} << QStringList{"乾杯", "🎉!"};
    // The middle segment holds only a continuation byte, so it yields no piece, and the held bytes
    // carry on to be completed in the third segment.
    QTest::newRow("carried across a segment of only a cut character")
        << QList<QByteArray>{"日\xE6", "\x9C", "\xAC本"} << QStringList{"日", "本本"};
    QTest::newRow("whole characters are not held back")
        << QList<QByteArray>{"日本", "です"} << QStringList{"日本", "です"};
    // Bytes still held when the segments end are dropped instead of becoming a replacement
    // character.
    QTest::newRow("a cut character at the very end is dropped")
        << QList<QByteArray>{"日本\xE3\x81"} << QStringList{"日本"};
    // A byte that cannot start a character is replaced at once rather than held, so the next
    // segment starts clean.
    QTest::newRow("invalid bytes stay replaced, not carried")
        << QList<QByteArray>{"a\xFF", "b"} << QStringList{"a\uFFFD", "b"};
}

void TestWhisperBinding::carriesCutCharactersToTheNextSegment()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QStringList, expected);
    fakewhisper::Script script;
    // The starts come out as 0, 100, 200 and so on, one per segment; only the texts are checked.
    for (qsizetype i = 0; i < texts.size(); ++i)
        script.segments.append({100 * i, texts[i]});
    fakewhisper::reset(script);
    const auto outcome = whisper::run(QStringLiteral("m.bin"), oneSample());
    QCOMPARE(outcome.status, whisper::RunStatus::Ok);
    QStringList got;
    for (const auto &piece : outcome.pieces)
        got << piece.text;
    QCOMPARE(got, expected);
}

void TestWhisperBinding::failuresFreeTheContext_data()
{
    QTest::addColumn<bool>("loadFails");
    QTest::addColumn<int>("rc");
    QTest::addColumn<int>("status");
    // A failed load with result 0 gives LoadFailed and code 0. A load that succeeds followed by a
    // computation returning -3 gives Failed and code -3.
    QTest::newRow("model not loaded") << true << 0 << int(whisper::RunStatus::LoadFailed);
    QTest::newRow("run failed") << false << -3 << int(whisper::RunStatus::Failed);
}

void TestWhisperBinding::failuresFreeTheContext()
{
    QFETCH(bool, loadFails);
    QFETCH(int, rc);
    QFETCH(int, status);
    fakewhisper::Script script;
    script.loadFails = loadFails;
    script.fullResult = rc;
    // After a failure the segments are never asked for, so this text must not appear in the
    // outcome.
    script.segments = {{0, QByteArray("never read")}};
    fakewhisper::reset(script);
    const auto outcome = whisper::run(QStringLiteral("m.bin"), oneSample());
    QCOMPARE(int(outcome.status), status);
    QCOMPARE(outcome.code, rc);
    QVERIFY(outcome.pieces.isEmpty());
    // Neither row leaves a context alive, whether the load failed or the computation did.
    QCOMPARE(fakewhisper::seen().contextsAlive, 0);
    QVERIFY(!fakewhisper::seen().calls.contains(QStringLiteral("whisper_full_n_segments")));
}

void TestWhisperBinding::windowsShareOneModelAndCarryTheirOffsets()
{
    // Every window answers the same segments, timed from its own start. The
    // first ends on a cut character, which must not leak into the next window.
    fakewhisper::Script script;
    // Each window reports a segment 150 hundredths, or 1.5 s, after its own start, followed by a
    // segment that has no text.
    script.segments = {{150, QByteArray("はい\xE6")}, {1234, std::nullopt}};
    fakewhisper::reset(script);
    const QList<float> first(16000 * 3, 0.0f), second(16000 * 2, 0.0f), third(8000, 0.0f);
    const auto outcome = whisper::run(QStringLiteral("m.bin"), windowsOf({first, second, third}));
    QCOMPARE(outcome.status, whisper::RunStatus::Ok);
    QList<double> starts;
    QStringList texts;
    for (const auto &piece : outcome.pieces) {
        starts << piece.start;
        texts << piece.text;
    }
    // At 16000 samples a second, window starts of 0, 48000 and 80000 samples are 0, 3 and 5
    // seconds, so the segment at 1.5 s lands at 1.5, 4.5 and 6.5.
    QCOMPARE(starts, (QList<double>{1.5, 4.5, 6.5}));
    QCOMPARE(texts, (QStringList{"はい", "はい", "はい"}));
    const auto &seen = fakewhisper::seen();
    QCOMPARE(seen.sampleCounts, (QList<int>{48000, 32000, 8000}));
    // One load and one free across three windows: the model is loaded once and reused for every
    // window.
    QCOMPARE(seen.calls.count(QStringLiteral("whisper_init_from_file_with_params")), 1);
    QCOMPARE(seen.calls.count(QStringLiteral("whisper_free")), 1);
    QCOMPARE(seen.contextsAlive, 0);
}

void TestWhisperBinding::stopEndsARunningComputation()
{
    // The fake computes until its abort callback says stop: without the
    // callback this run never ends and the test fails on its time-out.
    fakewhisper::Script script;
    script.computeUntilAborted = true;
    script.segments = {{0, QByteArray("never read")}};
    fakewhisper::reset(script);
    // Atomic because the stop function reads it on the worker thread while this thread sets it.
    std::atomic<bool> quitting = false;
    whisper::RunOutcome outcome;
    std::thread worker([&] {
        outcome = whisper::run(QStringLiteral("m.bin"), oneSample(), [&] { return quitting.load(); });
    });
    // Waiting until the fake is computing makes the stop arrive during the computation, through
    // the abort callback. Otherwise it could arrive in the check before loading, which the next
    // test covers.
    fakewhisper::waitUntilComputing();
    quitting = true;
    // outcome is written on the worker thread; joining before reading it orders that write before
    // the checks.
    worker.join();
    QCOMPARE(outcome.status, whisper::RunStatus::Stopped);
    QVERIFY(outcome.pieces.isEmpty());
    const auto &seen = fakewhisper::seen();
    QVERIFY(seen.abortCallbackSet);
    QVERIFY(seen.aborted);
    QCOMPARE(seen.contextsAlive, 0);
    QVERIFY(!seen.calls.contains(QStringLiteral("whisper_full_n_segments")));
}

void TestWhisperBinding::stopBeforeTheRunLoadsNothing()
{
    fakewhisper::reset();
    // A stop function that is already true makes run return Stopped before any library call, not
    // even the one for default parameters.
    const auto outcome = whisper::run(QStringLiteral("m.bin"), oneSample(), [] { return true; });
    QCOMPARE(outcome.status, whisper::RunStatus::Stopped);
    QVERIFY(fakewhisper::seen().calls.isEmpty());
}

void TestWhisperBinding::threadCount_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("threads");
    // The rows give 1 thread for 1 or 2 processors, 2 for 4, and 8 for both 10 and 16. So in these
    // rows the count never drops below one and levels off at eight.
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 1;
    QTest::newRow("4") << 4 << 2;
    QTest::newRow("10") << 10 << 8;
    QTest::newRow("16") << 16 << 8;
}

void TestWhisperBinding::threadCount()
{
    QFETCH(int, processors);
    QFETCH(int, threads);
    QCOMPARE(whisper::threadCount(processors), threads);
}

HARKLOG_TEST_MAIN(TestWhisperBinding)
#include "test_whisper_binding.moc"
