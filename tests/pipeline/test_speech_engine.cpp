/*
 * Exercises the speech pipeline from audio file to transcript: decoding many formats into 16 kHz
 * mono float samples, refusing malformed or endless inputs, choosing between the platform
 * recognizer and whisper, and driving whisper through injected runner callbacks. Every fixture is
 * generated into the temp directory by external tools (sox, ffmpeg, espeak-ng, sh), which
 * initTestCase insists on. cleanup deletes both model locations and the method preference after
 * each test function, so a model placed or a setting stored by one test cannot change the outcome
 * of the next. Runner lambdas stand in for the whisper engine: they receive the model path, a
 * window source and a stop check, and return a RunOutcome that whisperTranscribe turns into
 * segments or an Error.
 */
#include "pipeline/speech_engine.h"
#include "pipeline/speech_strings.h"
#include "pipeline/transcript_builder.h"
#include "pipeline/whisper_model.h"
#include "pipeline/whisper_transcribe.h"
#include "platform/preference_keys.h"

#include "platform/audio/audio_decode.h"
#include "platform/audio/audio_mix.h"
#include "platform/audio/audio_probe.h"
#include "platform/paths.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/whisper/whisper_api.h"

#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <sys/stat.h>

using namespace harklog;

namespace {

// Joins the name onto the temp directory without checking it; tests that need a fresh file remove
// it first or let the tool overwrite it.
QString fixture(const QString &name)
{
    return QDir::tempPath() + u'/' + name;
}

// Runs the tool and captures its output; on a nonzero exit the output is printed, so a failing
// QVERIFY(make(...)) shows the tool's own complaint.
bool make(const QString &program, const QStringList &args)
{
    QByteArray out;
    const int rc = test::run(program, args, &out);
    if (rc != 0)
        qWarning("%s failed: %s", qPrintable(program), out.constData());
    return rc == 0;
}

// A WAV header and `bytes` of silence: `rate` Hz, 16-bit mono. With `promised`,
// an RF64 header whose 64-bit data size states that many bytes instead.
QByteArray wavFile(int rate, quint32 bytes, quint64 promised = 0)
{
    // PCM fmt chunk: format tag 1, one channel, the rate, byte rate rate*2 and block align 2 for
    // 16-bit mono; at 16000 Hz the byte rate is 32000.
    QByteArray fmt(16, 0);
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(1, fmt.data() + 2);
    qToLittleEndian<quint32>(rate, fmt.data() + 4);
    qToLittleEndian<quint32>(rate * 2, fmt.data() + 8);
    qToLittleEndian<quint16>(2, fmt.data() + 12);
    qToLittleEndian<quint16>(16, fmt.data() + 14);
    QByteArray body = "WAVE";
    // The ds64 payload keeps its RIFF size at offset 0 as zero, the data size at 8 and the sample
    // count at 16, which is half the byte count because each sample takes two bytes.
    if (promised) {
        QByteArray ds64(28, 0);
        qToLittleEndian<quint64>(promised, ds64.data() + 8);
        qToLittleEndian<quint64>(promised / 2, ds64.data() + 16);
        body += "ds64" + QByteArray(4, 0) + ds64;
        // Offset 8 of the body is the ds64 chunk's size field, just after "WAVE" and "ds64".
        qToLittleEndian<quint32>(28, body.data() + 8);
    }
    QByteArray size(4, 0);
    qToLittleEndian<quint32>(16, size.data());
    body += "fmt " + size + fmt + "data";
    // In RF64 the 32-bit data size is the all-ones marker that defers to the 64-bit size in ds64;
    // otherwise it is the real byte count.
    qToLittleEndian<quint32>(promised ? 0xFFFFFFFFu : bytes, size.data());
    body += size + QByteArray(int(bytes), 0);
    // The RIFF size covers everything after the size field, "WAVE" included; for 3200 bytes of
    // silence that is 4 + 24 + 8 + 3200 = 3236.
    qToLittleEndian<quint32>(promised ? 0xFFFFFFFFu : quint32(body.size()), size.data());
    return (promised ? "RF64" : "RIFF") + size + body;
}

// Takes every window a run is given; the number of samples in all.
int takeAll(const whisper::WindowSource &next)
{
    QList<float> window;
    qsizetype start = 0;
    qsizetype count = 0;
    // Pulls windows until the source returns false; start is ignored, only the sizes are summed.
    while (next(window, start))
        count += window.size();
    return static_cast<int>(count);
}

// Writes a placeholder model; the tests only need a file at the path, not a loadable model. A
// failing QVERIFY here returns from this helper, not from the calling test.
void placeModel(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("model");
}

} // namespace

class TestSpeechEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void convertsToExactSampleCount_data();
    void convertsToExactSampleCount();
    void conversionFailures_data();
    void conversionFailures();
    void windowsHoldTheSameSamples_data();
    void windowsHoldTheSameSamples();
    void tooLongFailsBeforeTakingMemory();
    void hostileFilesAreRefused_data();
    void hostileFilesAreRefused();

    void methodChoice_data();
    void methodChoice();
    void effectiveMethodOnThisMachine_data();
    void effectiveMethodOnThisMachine();

    void whisperRoute();
    void whisperRouteErrors_data();
    void whisperRouteErrors();
    void whisperRunsOneAtATimeInOrder();
    void quittingEndsRunningAndWaitingWhisper();

    void recognisesEnglishSpeechWithTimes();
    void speechAnHourInLandsAtItsTime();
    void japaneseIsUnsupported();
};

void TestSpeechEngine::initTestCase()
{
    // A missing tool fails the whole test case and names the tool.
    for (const char *tool : {"sox", "ffmpeg", "espeak-ng"})
        QVERIFY2(test::haveTool(QString::fromLatin1(tool)), tool);
}

void TestSpeechEngine::cleanup()
{
    // Tests place models both under the models root and under home/whisper-models, so both are
    // removed.
    QDir(paths::modelsRoot()).removeRecursively();
    QDir(paths::home() + QStringLiteral("/whisper-models")).removeRecursively();
    Preferences::instance().remove(prefs::sttMethod);
}

void TestSpeechEngine::convertsToExactSampleCount_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("makeArgs");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("wav 44.1 kHz mono") << "a.wav"
                                       << QStringList{"-n", "-r", "44100", "-c", "1", "-b", "16", fixture("a.wav"),
                                                      "synth", "3.0", "sine", "440"}
                                       << "sox" << qsizetype(48000);
    QTest::newRow("wav 48 kHz stereo") << "s.wav"
                                       << QStringList{"-n", "-r", "48000", "-c", "2", "-b", "16", fixture("s.wav"),
                                                      "synth", "2.5", "sine", "440", "sine", "660"}
                                       << "sox" << qsizetype(40000);
    QTest::newRow("m4a 44.1 kHz") << "a.m4a"
                                  << QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3:r=44100",
                                                 "-c:a", "aac", fixture("a.m4a")}
                                  << "ffmpeg" << qsizetype(48000);
    QTest::newRow("m4a 48 kHz stereo") << "s.m4a"
                                       << QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                      "sine=f=440:d=2:r=48000", "-ac", "2", "-c:a", "aac",
                                                      fixture("s.m4a")}
                                       << "ffmpeg" << qsizetype(32000);
    QTest::newRow("float caf 48 kHz") << "f.caf"
                                      << QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "sine=f=300:d=1.5:r=48000", "-c:a", "pcm_f32le", fixture("f.caf")}
                                      << "ffmpeg" << qsizetype(24000);
    // Written to a pipe, a WAV cannot state its length: its data size is the
    // "unknown" marker and the file simply ends.
    QTest::newRow("wav streamed to a pipe")
        << "p.wav"
        << QStringList{"-c", QStringLiteral("ffmpeg -v error -f lavfi -i sine=f=440:d=2.003:r=16000 -f wav - > '%1'")
                                 .arg(fixture("p.wav"))}
        << "sh" << qsizetype(32048);
    QTest::newRow("empty wav") << "empty.wav"
                               << QStringList{"-n", "-r", "16000", "-c", "1", "-b", "16", fixture("empty.wav"), "trim",
                                              "0", "0"}
                               << "sox" << qsizetype(0);
}

void TestSpeechEngine::convertsToExactSampleCount()
{
    QFETCH(QString, name);
    QFETCH(QStringList, makeArgs);
    QFETCH(QString, tool);
    QFETCH(qsizetype, expected);
    QVERIFY(make(tool, makeArgs));
    const Result<QList<float>> samples = loadSamples(fixture(name));
    // The message is built only when loading failed, so error() is never read from a successful
    // result.
    QVERIFY2(samples.ok(), qPrintable(samples.ok() ? QString() : samples.error().message));
    QCOMPARE(samples.value().size(), expected);
    if (expected > 0) {
        // A full-scale sine, averaged to one channel: loud, and never past full scale.
        float peak = 0;
        for (float v : samples.value())
            peak = std::max(peak, std::abs(v));
        // A lower bound of 0.05 catches a mixdown that cancels or drops the signal; the upper
        // bound catches summing channels without averaging.
        QVERIFY2(peak > 0.05f && peak <= 1.0f, qPrintable(QString::number(peak)));
    }
}

// The first two rows fail at opening; the truncated m4a opens because its index is intact, and
// fails while reading frames.
void TestSpeechEngine::conversionFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("truncateM4a");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << false << strings::speech::audioOpenFailed;
    QTest::newRow("text, not audio") << QByteArray("this is not audio at all\n").repeated(50) << false
                                     << strings::speech::audioOpenFailed;
    QTest::newRow("m4a cut in the middle") << QByteArray() << true << strings::speech::audioReadFailed;
}

void TestSpeechEngine::conversionFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, truncateM4a);
    QFETCH(QString, message);
    // One file per data tag, with spaces made underscores; removing it first keeps the
    // missing-file row really missing and stops an earlier row's file from being reused.
    const QString path = fixture(QStringLiteral("bad-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    QFile::remove(path);
    if (truncateM4a) {
        // The index at the front still promises every frame; the data ends early.
        QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=20:r=44100", "-c:a", "aac",
                                "-movflags", "+faststart", "-f", "mp4", path}));
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
    } else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const Result<QList<float>> samples = loadSamples(path);
    QVERIFY(!samples.ok());
    // All three failures share the whisper domain and code 1 and differ only in the message.
    QCOMPARE(samples.error(), (Error{domains::whisper, 1, message}));
}

void TestSpeechEngine::windowsHoldTheSameSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("codec");
    // Over five minutes, so that there is a cut; an m4a ends in codec padding.
    QTest::newRow("m4a 44.1 kHz stereo, 6:40") << "w.m4a" << "aac";
    QTest::newRow("flac 48 kHz stereo, 6:40") << "w.flac" << "flac";
}

// Decodes 400 seconds at once and again window by window: the whole decode must hold exactly 400 ×
// 16000 = 6,400,000 samples, and the windows, joined in order, must equal it sample for sample.
void TestSpeechEngine::windowsHoldTheSameSamples()
{
    QFETCH(QString, name);
    QFETCH(QString, codec);
    const QString path = fixture(name);
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            codec == u"aac" ? "sine=f=440:d=400:r=44100" : "sine=f=300:d=400:r=48000", "-ac", "2",
                            "-c:a", codec, path}));
    const audio::DecodedSamples whole = audio::decodeSpeechSamples(path);
    QCOMPARE(whole.status, audio::DecodeStatus::Ok);
    QCOMPARE(whole.samples.size(), qsizetype(400) * 16000);

    audio::SpeechWindows windows;
    QCOMPARE(windows.open(path), audio::DecodeStatus::Ok);
    QCOMPARE(qRound(windows.statedSeconds()), 400);
    QList<float> joined, window;
    // Starting at -1 makes the first comparison fail if the window source never sets start.
    qsizetype start = -1;
    int count = 0;
    while (windows.next(window, start)) {
        // Windows must be contiguous: each starts where the samples seen so far end.
        QCOMPARE(start, joined.size());
        QVERIFY(window.size() <= audio::SpeechWindows::defaultLength + audio::SpeechWindows::endSlack);
        joined += window;
        ++count;
    }
    QCOMPARE(windows.status(), audio::DecodeStatus::Ok);
    // 400 seconds with the bounds above comes out as exactly two windows.
    QCOMPARE(count, 2);
    QVERIFY(joined == whole.samples);
}

void TestSpeechEngine::tooLongFailsBeforeTakingMemory()
{
    // A 16-bit 8 kHz WAV whose header promises 4 GB of data: about 74 hours,
    // over whisper's 32-bit sample count at 16 kHz. The file is sparse.
    const QString path = fixture(QStringLiteral("long.wav"));
    // A real 10 ms WAV supplies a valid header whose size fields are then rewritten in place.
    QVERIFY(make("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16", path, "trim", "0", "0.01"}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // 0xFFFFFF00 bytes are 2,147,483,520 samples at 8 kHz, about 268,000 seconds, which is roughly
    // 4.3 billion samples once resampled to 16 kHz.
    const quint32 dataBytes = 0xFFFFFF00u;
    QByteArray header = f.read(44);
    // In sox's 44-byte header the "data" tag sits at 36, the data size at 40 and the RIFF size,
    // data size plus 36, at 4.
    QCOMPARE(header.mid(36, 4), QByteArray("data"));
    qToLittleEndian<quint32>(dataBytes, header.data() + 40);
    qToLittleEndian<quint32>(dataBytes + 36, header.data() + 4);
    f.seek(0);
    f.write(header);
    // Growing the file to its promised size leaves a hole rather than writing gigabytes, so the
    // header and the file length agree.
    QVERIFY(f.resize(qint64(44) + dataBytes));
    f.close();

    const Result<QList<float>> samples = loadSamples(path);
    QVERIFY(!samples.ok());
    QCOMPARE(samples.error().message, strings::speech::audioTooLong);

    // The limit holds while decoding too, whatever a header says.
    const QString shortFile = fixture(QStringLiteral("short.wav"));
    QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", shortFile, "synth", "1.0", "sine", "440"}));
    // One second at 16 kHz is 16000 samples: a limit of 15999 is exceeded, while a limit of 16000
    // still fits, so the limit is inclusive.
    QCOMPARE(audio::decodeSpeechSamples(shortFile, 15999).status, audio::DecodeStatus::TooLong);
    QCOMPARE(audio::decodeSpeechSamples(shortFile, 16000).samples.size(), 16000);
}

// Audio files come from other people. Each of these is refused with the
// unreadable-file text on both engines' paths, by the duration probe and by
// the mixdown, without taking gigabytes or waiting on a FIFO (a hang fails
// through the test's time-out).
void TestSpeechEngine::hostileFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    // 192000 bytes at 1 Hz are 96000 samples, about 26.7 hours, that would become over 1.5 billion
    // floats at 16 kHz.
    QTest::newRow("WAV at 1 Hz (192 KB: 26 hours)") << "1hz";
    // The header promises 3600 × 32000 bytes, an hour of 16 kHz 16-bit mono, while the file holds
    // 3200 bytes, a tenth of a second.
    QTest::newRow("RF64 WAV promising an hour, holding 0.1 s") << "promise";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
}

void TestSpeechEngine::hostileFilesAreRefused()
{
    QFETCH(QString, kind);
    const QString path = fixture(QStringLiteral("hostile-") + kind + QStringLiteral(".wav"));
    QFile::remove(path);
    if (kind == u"fifo") {
        // Opening a FIFO with no writer can block, which is why a hang here shows up only as the
        // test's time-out.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (kind == u"zero") {
        // A link to /dev/zero reads as endless zero bytes, so only a reader that stops on its own
        // returns.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kind == u"1hz" ? wavFile(1, 192000) : wavFile(16000, 3200, quint64(3600) * 32000));
    }

    const Result<QList<float>> samples = loadSamples(path);
    QVERIFY(!samples.ok());
    QCOMPARE(samples.error().message, strings::speech::audioReadFailed);
    const audio::DecodedSamples platform = audio::decodeSpeechSamples(path); // the platform engine's call
    QCOMPARE(platform.status, audio::DecodeStatus::ReadFailed);
    // Zero capacity shows no buffer was reserved from the header's promise before the refusal.
    QVERIFY(platform.samples.capacity() == 0);
    QCOMPARE(audio::probeDuration(path), std::nullopt);
    // The mixdown streams: it takes what a file really holds (the 0.1 s of the
    // RF64 file), and nothing of the others.
    const QString mixed = fixture(QStringLiteral("hostile-mix.m4a"));
    QFile::remove(mixed);
    const bool mixedOk = audio::mixToM4a({path}, mixed).ok();
    // Only the RF64 file has real audio to mix; the output file must exist exactly when the mix
    // reports success.
    QCOMPARE(mixedOk, kind == u"promise");
    QCOMPARE(QFileInfo::exists(mixed), mixedOk);
}

// Rows: a usable "whisper" setting wins; any other value, an absent one and "Whisper" with a
// capital included, keeps the platform unless the platform lacks Japanese and whisper is usable;
// with whisper unusable the answer is always the platform.
void TestSpeechEngine::methodChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("whisperUsable");
    QTest::addColumn<bool>("platformJapanese");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whisper chosen") << "whisper" << true << true << "whisper";
    QTest::newRow("whisper chosen, no model or not built") << "whisper" << false << false << "apple";
    QTest::newRow("default, platform has Japanese") << "apple" << true << true << "apple";
    QTest::newRow("default, platform without Japanese") << "apple" << true << false << "whisper";
    QTest::newRow("default, platform without Japanese, no whisper") << "apple" << false << false << "apple";
    QTest::newRow("absent, platform without Japanese") << "" << true << false << "whisper";
    QTest::newRow("capital letter, platform has Japanese") << "Whisper" << true << true << "apple";
    QTest::newRow("capital letter, platform without Japanese") << "Whisper" << true << false << "whisper";
}

void TestSpeechEngine::methodChoice()
{
    QFETCH(QString, setting);
    QFETCH(bool, whisperUsable);
    QFETCH(bool, platformJapanese);
    QFETCH(QString, expected);
    QCOMPARE(speech_engine::chooseMethod(setting, whisperUsable, platformJapanese), expected);
}

void TestSpeechEngine::effectiveMethodOnThisMachine_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<bool>("model");
    QTest::addColumn<bool>("whisperExpected");
    // Debian's platform engine has no Japanese: whisper wins wherever it is usable.
    QTest::newRow("absent, model") << QVariant() << true << true;
    QTest::newRow("apple, model") << QVariant(QStringLiteral("apple")) << true << true;
    QTest::newRow("whisper, no model") << QVariant(QStringLiteral("whisper")) << false << false;
    QTest::newRow("whisper, model") << QVariant(QStringLiteral("whisper")) << true << true;
}

void TestSpeechEngine::effectiveMethodOnThisMachine()
{
    QFETCH(QVariant, setting);
    QFETCH(bool, model);
    QFETCH(bool, whisperExpected);
    // Precondition for every row: no Japanese model for the platform recognizer, so whisper is
    // preferred whenever it is usable.
    QVERIFY(speech::modelFolder(QStringLiteral("ja-JP")).isEmpty());
    if (setting.isValid())
        Preferences::instance().setValue(prefs::sttMethod, setting);
    if (model)
        placeModel(paths::home() + QStringLiteral("/whisper-models/ggml-small.bin"));
    // whisper::available() gates every row, so on a build without whisper all rows expect the
    // platform method.
    const bool whisper = whisperExpected && whisper::available();
    QCOMPARE(speech_engine::effectiveSTTMethod(), whisper ? prefs::sttMethodWhisper : prefs::sttMethodPlatform);
}

// Checks that no model means an error with no run, that a found model's path and all samples reach
// the runner, that segments come back unchanged, and that an empty file yields an empty transcript
// without calling the runner.
void TestSpeechEngine::whisperRoute()
{
    const QString audio = fixture(QStringLiteral("route.wav"));
    QVERIFY(make("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", audio, "synth", "0.5", "sine", "440"}));

    // No model: a clear error and no run.
    int runs = 0;
    QString seenModel;
    int seenCount = -1;
    const WhisperRunner runner = [&](const QString &model, const whisper::WindowSource &next,
                                     const whisper::StopCheck &) {
        ++runs;
        seenModel = model;
        seenCount = takeAll(next);
        // Returns fixed segments so the comparison below shows the route passes them through
        // unchanged.
        return whisper::RunOutcome{whisper::RunStatus::Ok, 0, {{12.34, QStringLiteral("こんにちは")}, {15.0, QStringLiteral("です")}}};
    };
    // The empty braces leave the two middle arguments default-constructed.
    auto none = QCoro::waitFor(whisperTranscribe(audio, {}, {}, runner));
    QVERIFY(!none.ok());
    QCOMPARE(none.error(), (Error{domains::whisper, 1, strings::speech::whisperNoModel}));
    QCOMPARE(runs, 0);

    const QString model = paths::home() + QStringLiteral("/whisper-models/ggml-medium.bin");
    placeModel(model);
    auto result = QCoro::waitFor(whisperTranscribe(audio, {}, {}, runner));
    QVERIFY(result.ok());
    QCOMPARE(runs, 1);
    QCOMPARE(seenModel, model);
    // 0.5 s at 48 kHz stereo arrives as 0.5 × 16000 = 8000 mono samples.
    QCOMPARE(seenCount, 8000);
    const TranscriptSegments expected{{12.34, QStringLiteral("こんにちは")}, {15.0, QStringLiteral("です")}};
    QCOMPARE(result.value(), expected);

    // A file without samples never reaches the engine.
    const QString empty = fixture(QStringLiteral("route-empty.wav"));
    QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", empty, "trim", "0", "0"}));
    auto nothing = QCoro::waitFor(whisperTranscribe(empty, {}, {}, runner));
    QVERIFY(nothing.ok());
    QVERIFY(nothing.value().isEmpty());
    QCOMPARE(runs, 1);
}

// Each non-Ok status maps to its own message; only Failed puts the runner's code, here -7, into
// the text.
void TestSpeechEngine::whisperRouteErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("load") << int(whisper::RunStatus::LoadFailed) << 0 << strings::speech::whisperLoadFailed;
    QTest::newRow("run") << int(whisper::RunStatus::Failed) << -7 << QStringLiteral("whisper が止まりました（-7）");
    QTest::newRow("not built") << int(whisper::RunStatus::Unavailable) << 0 << strings::speech::whisperUnavailable;
}

void TestSpeechEngine::whisperRouteErrors()
{
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString audio = fixture(QStringLiteral("route-err.wav"));
    QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", audio, "synth", "0.2", "sine", "440"}));
    // This model sits under the models root instead of home/whisper-models; the route must find it
    // there too.
    placeModel(paths::modelsRoot() + QStringLiteral("/ggml-large-v3-turbo.bin"));
    // The runner ignores its inputs, so only the status and code decide the result.
    const WhisperRunner runner = [&](const QString &, const whisper::WindowSource &, const whisper::StopCheck &) {
        return whisper::RunOutcome{whisper::RunStatus(status), code, {}};
    };
    auto result = QCoro::waitFor(whisperTranscribe(audio, {}, {}, runner));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), (Error{domains::whisper, 1, message}));
}

void TestSpeechEngine::whisperRunsOneAtATimeInOrder()
{
    placeModel(paths::modelsRoot() + QStringLiteral("/ggml-large-v3-turbo.bin"));
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
        files << fixture(QStringLiteral("turn-%1.wav").arg(i));
        // Lengths 0.1, 0.2 and 0.3 s give 1600, 3200 and 4800 samples, so count / 1600 identifies
        // runs 1, 2 and 3.
        QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", files.last(), "synth", QString::number(0.1 * i),
                             "sine", "440"}));
    }
    // Each run tells itself apart by its length. The first one lingers, so a
    // second run that did not wait for its turn would be seen overlapping it.
    std::atomic<int> running = 0;
    std::atomic<int> overlaps = 0;
    QList<int> order; // written by one run at a time
    const WhisperRunner runner = [&](const QString &, const whisper::WindowSource &next, const whisper::StopCheck &) {
        const int count = takeAll(next);
        // The counter is atomic because runs may execute off the test thread; any value above one
        // means two runs at once.
        if (++running > 1)
            ++overlaps;
        if (order.isEmpty())
            QThread::msleep(200);
        order << count / 1600;
        --running;
        return whisper::RunOutcome{whisper::RunStatus::Ok, 0, {{0, QString::number(count)}}};
    };
    // All three transcriptions are requested before any is awaited, so serialization and ordering
    // must come from whisperTranscribe itself.
    std::vector<QCoro::Task<Result<TranscriptSegments>>> tasks;
    for (const QString &file : files)
        tasks.push_back(whisperTranscribe(file, {}, {}, runner));
    for (int i = 0; i < 3; ++i) {
        const auto result = QCoro::waitFor(std::move(tasks[i]));
        QVERIFY(result.ok());
        // Each result carries its own run's sample count, so results are not swapped between
        // requests.
        QCOMPARE(result.value().first().text, QString::number(1600 * (i + 1)));
    }
    QCOMPARE(order, (QList<int>{1, 2, 3}));
    QCOMPARE(overlaps.load(), 0);
}

void TestSpeechEngine::quittingEndsRunningAndWaitingWhisper()
{
    placeModel(paths::modelsRoot() + QStringLiteral("/ggml-large-v3-turbo.bin"));
    const QString audio = fixture(QStringLiteral("quit.wav"));
    QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", audio, "synth", "0.2", "sine", "440"}));

    // Like whisper: compute until the stop check says otherwise. Without a stop
    // this never ends and the test fails on its time-out.
    QSemaphore computing;
    std::atomic<int> runs = 0;
    const WhisperRunner endless = [&](const QString &, const whisper::WindowSource &, const whisper::StopCheck &stop) {
        ++runs;
        computing.release();
        while (!stop())
            QThread::msleep(1);
        // Stopped with code -6 mimics the engine being aborted; the expected error below is
        // whisperInterrupted either way.
        return whisper::RunOutcome{whisper::RunStatus::Stopped, -6, {}};
    };
    auto running = whisperTranscribe(audio, {}, {}, endless);
    auto waiting = whisperTranscribe(audio, {}, {}, endless);
    computing.acquire();

    // The application quits: its loop ends and says so.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // exec returns once the queued quit runs, ending the loop as an application quit would.
    qApp->exec();

    const Error stopped{domains::whisper, 1, strings::speech::whisperInterrupted};
    const auto first = QCoro::waitFor(std::move(running));
    QVERIFY(!first.ok());
    QCOMPARE(first.error(), stopped);
    const auto second = QCoro::waitFor(std::move(waiting));
    QVERIFY(!second.ok());
    QCOMPARE(second.error(), stopped);
    // The second request was still waiting its turn, so it must end with the same error without
    // its runner ever running.
    QCOMPARE(runs.load(), 1); // the waiting one never started

    // Work asked for afterwards runs as usual.
    const WhisperRunner quick = [](const QString &, const whisper::WindowSource &, const whisper::StopCheck &stop) {
        // Reports Stopped if the stop check is still raised, so success shows the quit's stop does
        // not carry over to later work.
        return whisper::RunOutcome{stop() ? whisper::RunStatus::Stopped : whisper::RunStatus::Ok, 0, {}};
    };
    QVERIFY(QCoro::waitFor(whisperTranscribe(audio, {}, {}, quick)).ok());
}

void TestSpeechEngine::recognisesEnglishSpeechWithTimes()
{
    // Two phrases, the second starting at about 6.5 s.
    const QString a = fixture(QStringLiteral("say-a.wav"));
    const QString b = fixture(QStringLiteral("say-b.wav"));
    const QString speech = fixture(QStringLiteral("say.wav"));
    QVERIFY(make("espeak-ng", {"-v", "en-us+m3", "-s", "120", "-w", a, "Please call me tomorrow morning."}));
    QVERIFY(make("espeak-ng", {"-v", "en-us+m3", "-s", "120", "-w", b, "Please call me tomorrow morning."}));
    // The first phrase gets one second of leading silence, the second one second of trailing
    // silence, both resampled to 16 kHz mono.
    QVERIFY(make("sox", {a, "-r", "16000", "-c", "1", "-b", "16", fixture("say-a16.wav"), "pad", "1", "0"}));
    QVERIFY(make("sox", {b, "-r", "16000", "-c", "1", "-b", "16", fixture("say-b16.wav"), "pad", "0", "1"}));
    QByteArray out;
    QCOMPARE(test::run("soxi", {"-D", fixture("say-a16.wav")}, &out), 0);
    // The second phrase begins after the padded first file plus three seconds: a 3.5 s first file
    // puts it at 6.5 s.
    const double secondStart = out.trimmed().toDouble() + 3.0;
    // Join with three seconds of silence between the phrases.
    QVERIFY(make("sh", {"-c", QStringLiteral("sox '%1' -p pad 0 3 | sox - '%2' '%3'")
                                  .arg(fixture("say-a16.wav"), fixture("say-b16.wav"), speech)}));

    // The platform layer gives timed words.
    const QString models = speech::modelFolder(QStringLiteral("en-US"));
    QVERIFY(!models.isEmpty());
    const auto decoded = audio::decodeSpeechSamples(speech);
    QCOMPARE(decoded.status, audio::DecodeStatus::Ok);
    QList<speech::Utterance> utterances;
    // recognize reports each utterance through the callback; their words are flattened below in
    // order.
    QCOMPARE(speech::recognize(models, decoded.samples, [&](const speech::Utterance &u) { utterances << u; }),
             speech::RecognizeStatus::Ok);
    QList<speech::Word> words;
    for (const auto &u : utterances)
        words << u.words;
    QStringList heard;
    for (const auto &w : words) {
        heard << w.text;
        QVERIFY(w.end > w.start);
    }
    // Word start times may repeat but never go backwards across utterances.
    for (qsizetype i = 1; i < words.size(); ++i)
        QVERIFY(words[i].start >= words[i - 1].start);
    const QString all = heard.join(u' ');
    // At least two keyword hits across both phrases leaves room for misheard words.
    QVERIFY2(all.count(QStringLiteral("tomorrow")) + all.count(QStringLiteral("morning")) >= 2, qPrintable(all));
    // The first word at about 1 s, and something heard near the second phrase's start.
    QVERIFY2(words.first().start > 0.7 && words.first().start < 1.6, qPrintable(QString::number(words.first().start)));
    bool second = false;
    for (const auto &w : words)
        second = second || std::abs(w.start - secondStart) < 0.6;
    QVERIFY2(second, qPrintable(QStringLiteral("%1 expected near %2").arg(all).arg(secondStart)));

    // Through the engine layer: segments with start times and percentages on the main thread.
    QStringList progress;
    bool offMain = false;
    // Progress calls are recorded with whether each came off the application thread.
    auto result = QCoro::waitFor(speech_engine::recognizeWithPlatform(speech, QStringLiteral("en-US"), [&](const QString &t) {
        offMain = offMain || QThread::currentThread() != qApp->thread();
        progress << t;
    }));
    QVERIFY(result.ok());
    QVERIFY(!result.value().isEmpty());
    QVERIFY(!offMain);
    QVERIFY(!progress.isEmpty());
    for (const QString &p : progress) {
        QVERIFY(p.startsWith(QStringLiteral("文字にしています ")) && p.endsWith(u'%'));
        // The prefix is eight characters and a space, so mid(9) leaves the number and chopped(1)
        // drops the percent sign.
        const int percent = p.mid(9).chopped(1).toInt();
        // Progress never reports 100; it stays at or below 99.
        QVERIFY(percent >= 0 && percent <= 99);
    }
    QVERIFY(result.value().first().start > 0.7);
    for (const auto &s : result.value())
        QCOMPARE(s.text, s.text.trimmed());
}

// Confirms that recognition of long audio keeps absolute times: a phrase 65 minutes in must be
// stamped [65:00], minutes not rolled into hours.
void TestSpeechEngine::speechAnHourInLandsAtItsTime()
{
    // 70 minutes: silence, a phrase at 65:00, silence. FLAC keeps it small.
    const QString said = fixture(QStringLiteral("late-say.wav"));
    const QString audio = fixture(QStringLiteral("late-70min.flac"));
    QVERIFY(make("espeak-ng", {"-v", "en-us+m3", "-s", "120", "-w", said, "Please call me tomorrow morning."}));
    // 3900 s of leading silence is 65:00; 297 s trailing plus the phrase pushes the length past
    // 4199 s, about 70 minutes.
    QVERIFY(make("sox", {said, "-r", "16000", "-c", "1", "-b", "16", audio, "pad", "3900", "297"}));
    QByteArray out;
    QCOMPARE(test::run("soxi", {"-D", audio}, &out), 0);
    QVERIFY2(out.trimmed().toDouble() > 4199, out.constData());

    auto result = QCoro::waitFor(speech_engine::recognizeWithPlatform(audio, QStringLiteral("en-US"), {}));
    QVERIFY(result.ok());
    QVERIFY(!result.value().isEmpty());
    const QString transcript = transcript::paragraphs(result.value());
    QVERIFY2(transcript.startsWith(QStringLiteral("[65:00] ")), qPrintable(transcript));
    QVERIFY2(transcript.contains(QStringLiteral("tomorrow")) || transcript.contains(QStringLiteral("morning")),
             qPrintable(transcript));
}

// Without a Japanese platform model and with no whisper model present after cleanup, transcribe
// fails before reporting any progress.
void TestSpeechEngine::japaneseIsUnsupported()
{
    QVERIFY(speech::modelFolder(QStringLiteral("ja-JP")).isEmpty());
    const QString audio = fixture(QStringLiteral("ja.wav"));
    QVERIFY(make("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", audio, "synth", "0.2", "sine", "440"}));
    QStringList progress;
    auto result = QCoro::waitFor(speech_engine::transcribe(audio, [&](const QString &t) { progress << t; }));
    QVERIFY(!result.ok());
    // A build without whisper says how to get it; one with whisper offers the model download instead.
    const QString expected = whisper::available()
        ? QStringLiteral("このパソコンの文字起こしは日本語に対応していません")
        : QStringLiteral("このパソコンの文字起こしは日本語に対応していません。whisper を入れると文字にできます（README の scripts/get-whisper）");
    QCOMPARE(result.error(), speech_engine::makeError(expected));
    // The domain is the application's own, not the whisper domain used by the whisper route.
    QCOMPARE(result.error().domain, QStringLiteral("Quorvix"));
    QVERIFY(progress.isEmpty());
}

HARKLOG_TEST_MAIN(TestSpeechEngine)
#include "test_speech_engine.moc"
