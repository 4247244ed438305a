/*
 * Checks the transcript builder: time stamps, the merged two-sided dialogue with echo removal,
 * paragraphs for a single track, grapheme character sets, and the track-by-track transcription
 * driver. Each data-driven slot has a _data twin that fills the rows, and the slot fetches and
 * compares them. The driver tests swap the speech engine for a table-backed coroutine that records
 * which track files it was asked for. That lets the order of tracks and the progress texts be
 * compared with what the driver produced.
 */
#include "pipeline/speech_strings.h"
#include "pipeline/transcript_builder.h"

#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace harklog;

// Needed so TranscriptSegments can serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(harklog::TranscriptSegments)

namespace {

// Keeps the pairs in the order given, so rows can feed segments that are out of time order.
TranscriptSegments segs(std::initializer_list<std::pair<double, const char *>> list)
{
    TranscriptSegments out;
    for (const auto &[start, text] : list)
        out.append({start, QString::fromUtf8(text)});
    return out;
}

// Runs an event loop until the task finishes, so coroutine results can be checked in ordinary test
// slots.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// A stand-in engine: answers each track from a table after a turn of the event loop.
struct FakeEngine {
    // Keyed by bare file name; a name with no entry yields an empty, successful segment list.
    QMap<QString, Result<TranscriptSegments>> answers;
    // Names are recorded before the sleep, so a track whose answer is an error still counts as
    // asked.
    QStringList asked;
};

QCoro::Task<Result<TranscriptSegments>> fakeTranscribe(FakeEngine *engine, QString path, ProgressFn progress)
{
    engine->asked << QFileInfo(path).fileName();
    // The sleep makes every call suspend, so the driver must really await one track before moving
    // to the next.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    // The failure test passes an empty progress function, so it is checked before being called.
    if (progress)
        progress(QStringLiteral("engine:") + QFileInfo(path).fileName());
    co_return engine->answers.value(QFileInfo(path).fileName(), TranscriptSegments{});
}

// A recording whose track files are there (empty: the fake engine reads nothing).
Recording withTracks(const QStringList &tracks)
{
    Recording rec;
    rec.id = QStringLiteral("2025-01-02_030405");
    rec.tracks = tracks;
    QDir().mkpath(rec.folder());
    for (const QString &track : tracks) {
        QFile f(rec.filePath(track));
        // QVERIFY returns from the enclosing function, which must return void; the immediately
        // invoked lambda gives it one, so a failed open is reported without breaking this
        // function's Recording return.
        [&] { QVERIFY(f.open(QIODevice::WriteOnly)); }();
    }
    return rec;
}

} // namespace

class TestTranscript : public QObject {
    Q_OBJECT
private slots:
    void stamps_data();
    void stamps();
    void dialogue_data();
    void dialogue();
    void paragraphs_data();
    void paragraphs();
    void characterSetCountsGraphemes();
    void tracksInOrderWithProgress_data();
    void tracksInOrderWithProgress();
    void trackFailureStopsBeforeTheNextTrack();
};

// Stamps are whole minutes and seconds, cut toward zero, with minutes never folded into hours:
// 3725.6 s gives 3725 s, which is 62 min 5 s, so [62:05]. NaN and negative times fall back to
// zero.
void TestTranscript::stamps_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "[00:00] ";
    QTest::newRow("cut toward zero") << 187.9 << "[03:07] ";
    QTest::newRow("over an hour") << 3725.6 << "[62:05] ";
    QTest::newRow("three digits") << 6000.0 << "[100:00] ";
    QTest::newRow("not a number") << std::nan("") << "[00:00] ";
    QTest::newRow("negative") << -4.0 << "[00:00] ";
}

void TestTranscript::stamps()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(transcript::stamp(seconds), expected);
}

void TestTranscript::dialogue_data()
{
    QTest::addColumn<TranscriptSegments>("mine");
    QTest::addColumn<TranscriptSegments>("theirs");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");

    // A line of mine is dropped as an echo when the other side has a similar line less than 3 s
    // away in either direction. Here 12.5 - 10.0 = 2.5 s drops it, while exactly 3.0 s in the next
    // row keeps both.
    QTest::newRow("echo within 3 s dropped")
        << segs({{10.0, "こんにちは"}, {20.0, "はい"}}) << segs({{12.5, "こんにちは"}}) << "相手"
        << "[00:12] 相手：こんにちは\n[00:20] 自分：はい";
    QTest::newRow("exactly 3 s apart kept")
        << segs({{10.0, "こんにちは"}}) << segs({{13.0, "こんにちは"}}) << "相手"
        << "[00:10] 自分：こんにちは\n[00:13] 相手：こんにちは";
    QTest::newRow("echo before the other side dropped")
        << segs({{10.0, "こんにちは"}}) << segs({{7.5, "こんにちは"}}) << "相手" << "[00:07] 相手：こんにちは";
    // 7 of 10 characters shared: 0.7 is not more than 0.7.
    QTest::newRow("ratio exactly 0.7 kept")
        << segs({{5.0, "abcdefghij"}}) << segs({{5.5, "abcdefgXYZ"}}) << "相手"
        << "[00:05] 自分：abcdefghij\n[00:05] 相手：abcdefgXYZ";
    // 8 of 10 characters are shared, giving 0.8, which is above 0.7, so the line of mine goes.
    QTest::newRow("ratio above 0.7 dropped")
        << segs({{5.0, "abcdefghij"}}) << segs({{5.5, "abcdefghXY"}}) << "相手" << "[00:05] 相手：abcdefghXY";
    // All characters of the short line occur in the long one, so it is dropped. In the next row
    // neither character of the reply occurs in the other line, so it stays.
    QTest::newRow("short reply inside a long line dropped")
        << segs({{40.0, "はい"}}) << segs({{41.0, "はい、そうですね。では次の議題に入ります"}}) << "相手"
        << "[00:41] 相手：はい、そうですね。では次の議題に入ります";
    QTest::newRow("real short reply kept")
        << segs({{40.0, "うん"}}) << segs({{41.0, "はい、そうですね"}}) << "相手"
        << "[00:40] 自分：うん\n[00:41] 相手：はい、そうですね";
    // An empty line has no characters to compare, and the row shows it is kept rather than treated
    // as an echo.
    QTest::newRow("empty user text never an echo")
        << segs({{1.0, ""}}) << segs({{1.0, "ええ"}}) << "相手" << "[00:01] 自分：\n[00:01] 相手：ええ";
    QTest::newRow("equal times: self first")
        << segs({{4.0, "おはよう"}}) << segs({{4.0, "どうも"}}) << "田中"
        << "[00:04] 自分：おはよう\n[00:04] 田中：どうも";
    // Consecutive lines from one side merge into one line under the first stamp, so 61 s gives
    // [01:01]. Merged lines are then ordered by that stamp across both sides.
    QTest::newRow("runs joined without blanks, first stamp kept")
        << segs({{100.0, "わかりました"}}) << segs({{61.0, "まず"}, {65.0, "資料を"}, {70.0, "見てください。"}}) << "佐藤"
        << "[01:01] 佐藤：まず資料を見てください。\n[01:40] 自分：わかりました";
    QTest::newRow("ordered by time across tracks")
        << segs({{30.0, "三"}, {10.0, "一"}}) << segs({{20.0, "二"}, {40.0, "四"}}) << "相手"
        << "[00:10] 自分：一\n[00:20] 相手：二\n[00:30] 自分：三\n[00:40] 相手：四";
    // Each line-break character becomes one blank, so \r\n gives two; the label is cleaned the
    // same way.
    QTest::newRow("line breaks become blanks")
        << segs({{1.0, "一行目\n二行目"}}) << segs({{9.0, "ok\r\nthen"}}) << "山田\n太郎"
        << "[00:01] 自分：一行目 二行目\n[00:09] 山田 太郎：ok  then";
    QTest::newRow("nothing at all") << TranscriptSegments{} << TranscriptSegments{} << "相手" << "";
    QTest::newRow("only mine") << segs({{3725.6, "終わり"}}) << TranscriptSegments{} << "相手" << "[62:05] 自分：終わり";
}

void TestTranscript::dialogue()
{
    QFETCH(TranscriptSegments, mine);
    QFETCH(TranscriptSegments, theirs);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(transcript::dialogue(mine, theirs, label), expected);
}

// A paragraph closes at a segment at least 30 s after its first one if that segment ends in a full
// stop or question mark, and at least 40 s after in any case. In the third row, 29 s is too early
// for 三。, so 31 s with 四。 closes the paragraph and 35 s opens the next.
void TestTranscript::paragraphs_data()
{
    QTest::addColumn<TranscriptSegments>("segments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << TranscriptSegments{} << "";
    QTest::newRow("never closes below 30 s")
        << segs({{0, "一。"}, {12, "二。"}, {29, "三。"}}) << "[00:00] 一。二。三。";
    QTest::newRow("closes at 31 s on a full stop")
        << segs({{0, "一"}, {12, "二"}, {29, "三。"}, {31, "四。"}, {35, "五"}}) << "[00:00] 一二三。四。\n[00:35] 五";
    QTest::newRow("question marks close too")
        << segs({{0, "a"}, {30, "b？"}, {31, "c"}, {61, "d?"}, {62, "e"}}) << "[00:00] ab？\n[00:31] cd?\n[01:02] e";
    QTest::newRow("no stop: closes at 40 s")
        << segs({{0, "あ"}, {31, "い"}, {39, "う"}, {40, "え"}, {41, "お"}}) << "[00:00] あいうえ\n[00:41] お";
    // The segments at 5 s and 50 s are both empty; 45 s have passed, so the empty paragraph closes
    // and is written as a bare stamp.
    QTest::newRow("empty closing paragraph still written")
        << segs({{5, ""}, {50, ""}, {51, "x"}}) << "[00:05] \n[00:51] x";
    // The segment at 45 s closes "ab". The empty one at 50 s opens a paragraph that is still empty
    // when input ends, so it is not written.
    QTest::newRow("trailing empty paragraph dropped") << segs({{0, "a"}, {45, "b"}, {50, ""}}) << "[00:00] ab";
    QTest::newRow("line break becomes a blank") << segs({{65, "上\n下"}}) << "[01:05] 上 下";
}

void TestTranscript::paragraphs()
{
    QFETCH(TranscriptSegments, segments);
    QFETCH(QString, expected);
    QCOMPARE(transcript::paragraphs(segments), expected);
}

void TestTranscript::characterSetCountsGraphemes()
{
    // Only distinct characters count: は and 、.
    QCOMPARE(transcript::characterSet(QStringLiteral("ははは、は")).size(), 2);
    // A flag and a letter with a combining mark are one character each.
    QCOMPARE(transcript::characterSet(QStringLiteral("🇯🇵🇯🇵e\u0301")).size(), 2);
    QVERIFY(transcript::characterSet(QString()).isEmpty());
}

// The other side's track is sent before the user's, each preceded by its progress text and
// followed by the engine's own. With one attendee the other side is labeled by the name part of
// the entry; with two it falls back to the generic label.
void TestTranscript::tracksInOrderWithProgress_data()
{
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QStringList>("attendees");
    QTest::addColumn<QStringList>("expectedAsked");
    QTest::addColumn<QStringList>("expectedProgress");
    QTest::addColumn<QString>("expected");
    const QStringList both{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
    QTest::newRow("both tracks, one attendee")
        << both << QStringList{QStringLiteral("Hanako Sato <hanako@example.com>")}
        << QStringList{QStringLiteral("system.caf"), QStringLiteral("mic.caf")}
        << QStringList{strings::speech::transcribingOther, QStringLiteral("engine:system.caf"),
                       strings::speech::transcribingSelf, QStringLiteral("engine:mic.caf")}
        << "[00:01] 自分：もしもし\n[00:05] Hanako Sato：聞こえます";
    QTest::newRow("two attendees: 相手")
        << both << QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")}
        << QStringList{QStringLiteral("system.caf"), QStringLiteral("mic.caf")}
        << QStringList{strings::speech::transcribingOther, QStringLiteral("engine:system.caf"),
                       strings::speech::transcribingSelf, QStringLiteral("engine:mic.caf")}
        << "[00:01] 自分：もしもし\n[00:05] 相手：聞こえます";
    QTest::newRow("mic only") << QStringList{QStringLiteral("mic.caf")} << QStringList{}
                              << QStringList{QStringLiteral("mic.caf")}
                              << QStringList{strings::speech::transcribingSelf, QStringLiteral("engine:mic.caf")}
                              << "[00:01] 自分：もしもし";
    // No tracks means no engine calls, no progress, and an empty but successful transcript.
    QTest::newRow("empty track list") << QStringList{} << QStringList{} << QStringList{} << QStringList{} << "";
}

void TestTranscript::tracksInOrderWithProgress()
{
    QFETCH(QStringList, tracks);
    QFETCH(QStringList, attendees);
    QFETCH(QStringList, expectedAsked);
    QFETCH(QStringList, expectedProgress);
    QFETCH(QString, expected);

    FakeEngine engine;
    engine.answers.insert(QStringLiteral("mic.caf"), segs({{1.0, "もしもし"}}));
    engine.answers.insert(QStringLiteral("system.caf"), segs({{5.0, "聞こえます"}}));
    Recording rec = withTracks(tracks);
    // Attendees are set only when the row lists some, so the other rows keep the recording's
    // default.
    if (!attendees.isEmpty())
        rec.attendees = attendees;
    QStringList progress;
    const auto result = await(transcript::transcribeTracks(
        rec, [&](const QString &text) { progress << text; },
        [&engine](QString path, ProgressFn p) { return fakeTranscribe(&engine, path, p); }));
    QVERIFY(result.ok());
    QCOMPARE(result.value(), expected);
    QCOMPARE(engine.asked, expectedAsked);
    QCOMPARE(progress, expectedProgress);
}

// The system track's error is returned as is, and the mic track is never asked for, so no
// transcription runs after a failure.
void TestTranscript::trackFailureStopsBeforeTheNextTrack()
{
    FakeEngine engine;
    const Error failure{domains::whisper, 1, strings::speech::whisperLoadFailed};
    engine.answers.insert(QStringLiteral("system.caf"), failure);
    const Recording rec = withTracks({QStringLiteral("mic.caf"), QStringLiteral("system.caf")});
    const auto result = await(transcript::transcribeTracks(
        rec, {}, [&engine](QString path, ProgressFn p) { return fakeTranscribe(&engine, path, p); }));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), failure);
    QCOMPARE(engine.asked, QStringList{QStringLiteral("system.caf")});
}

HARKLOG_TEST_MAIN(TestTranscript)
#include "test_transcript.moc"
