// Importing audio files and filing captures, on real audio made with sox and ffmpeg.
#include "test_env.h"

#include "common/fileio.h"
#include "common/common_strings.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "platform/audio/audio_probe.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <sys/stat.h>

using namespace harklog;
namespace ls = harklog::strings::library;

namespace {

// A sine tone as a float32 CAF (as the recorder writes) or any format sox knows.
void makeTone(const QString &path, double frequency, double seconds, double amplitude, int channels = 1)
{
    // sox reads no input (-n) and synthesises the tone. It writes 32-bit float samples at 48 kHz,
    // and the file type follows the extension of `path`. vol scales the sine, so 0.5 peaks at half
    // of full scale.
    const QStringList args = {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                              QStringLiteral("-c"), QString::number(channels), QStringLiteral("-e"),
                              QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
                              path, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                              QString::number(frequency), QStringLiteral("vol"), QString::number(amplitude)};
    QByteArray out;
    // QVERIFY2 returns only from this helper on failure, and the calling test still records the
    // failure. The tool's output becomes the failure message.
    QVERIFY2(test::run(QStringLiteral("sox"), args, &out) == 0, out.constData());
}

// Decodes a file to mono float at 48 kHz with the ffmpeg tool: its channels
// downmixed, or only `channel` when one is given.
std::vector<float> decode(const QString &path, int channel = -1)
{
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path};
    // A negative channel means a downmix of every channel. Otherwise the pan filter copies that
    // one input channel to a mono output, so each side of a stereo mix can be measured on its own.
    if (channel < 0)
        args << QStringLiteral("-ac") << QStringLiteral("1");
    else
        args << QStringLiteral("-af") << QStringLiteral("pan=mono|c0=c%1").arg(channel);
    args << QStringLiteral("-ar") << QStringLiteral("48000") << QStringLiteral("-f") << QStringLiteral("f32le")
         << QStringLiteral("pipe:1");
    QByteArray out;
    // A failed decode gives an empty vector, which amplitudeAt then reports as -1.
    if (test::run(QStringLiteral("ffmpeg"), args, &out) != 0)
        return {};
    // Raw little-endian f32 bytes are copied into floats. Any trailing partial sample is dropped
    // by the integer division.
    std::vector<float> samples(size_t(out.size()) / sizeof(float));
    std::memcpy(samples.data(), out.constData(), samples.size() * sizeof(float));
    return samples;
}

// Amplitude of the `frequency` component over one second starting at `from` seconds.
double amplitudeAt(const std::vector<float> &s, double frequency, double from)
{
    // One second at 48 kHz is 48000 samples. When the signal ends too early, -1 is returned
    // instead of a measurement.
    const size_t begin = size_t(from * 48000), n = 48000;
    if (s.size() < begin + n)
        return -1;
    std::complex<double> acc = 0;
    for (size_t i = 0; i < n; ++i)
        acc += double(s[begin + i]) * std::polar(1.0, -2 * M_PI * frequency * double(i) / 48000.0);
    // For a real sine of peak A, the bin's magnitude is A·n/2, so doubling it and dividing by n
    // gives back A. For example, a 0.5 tone measures 0.5.
    return 2 * std::abs(acc) / double(n);
}

QStringList recordingFolders()
{
    // Hidden entries are included, so a leftover dot-folder after a failed filing would also show
    // up as a folder.
    return QDir(Library::recordingsRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void writeBytes(const QString &path, qsizetype size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Writes `size` bytes of filler, which is never valid audio, so size alone decides the outcome
    // wherever it is used.
    QVERIFY(f.write(QByteArray(size, 'x')) == size);
}

} // namespace

class TestFiling : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;

    // Every source file and capture lives in this temporary directory, apart from the library's
    // recordings root.
    QString work(const QString &name) const { return m_work.filePath(name); }

    // A capture folder: mic 440 Hz for 3 s, system 1000 Hz for 5 s, both at half scale.
    QString makeCapture(const QString &name)
    {
        // The name must differ per test, because m_work is shared by every test in the class and
        // never cleared between them.
        const QString folder = work(name);
        QDir().mkpath(folder);
        makeTone(folder + QStringLiteral("/mic.caf"), 440, 3, 0.5);
        makeTone(folder + QStringLiteral("/system.caf"), 1000, 5, 0.5);
        return folder;
    }

    void clearRecordings()
    {
        // The root is wiped and recreated before each test, so items() starts empty and counts
        // such as size() == 1 hold.
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
    }

private slots:
    void init() { clearRecordings(); }

    void importKeepsBytesAndMeasures_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("audioName");
        QTest::addColumn<QString>("title");
        QTest::newRow("wav") << "Interview.wav" << "audio.wav" << "Interview";
        QTest::newRow("mp3 in capitals") << "call.MP3" << "audio.mp3" << "call";
        QTest::newRow("m4a, two dots") << "team.sync.m4a" << "audio.m4a" << "team.sync";
        QTest::newRow("no extension") << "会議メモ" << "audio.m4a" << "会議メモ";
    }
    void importKeepsBytesAndMeasures()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, audioName);
        QFETCH(QString, title);
        // The data tag is part of the name, so rows do not reuse each other's source tone.
        const QString wav = work(QStringLiteral("src-%1.wav").arg(QTest::currentDataTag()));
        makeTone(wav, 440, 2.5, 0.5);
        const QString source = work(fileName);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(source);
        const QString lower = fileName.toLower();
        // Both the WAV row and the row with no extension get the WAV bytes unchanged. Other rows
        // are re-encoded by ffmpeg, with the container chosen by extension and mp3 forced
        // explicitly.
        if (lower.endsWith(QLatin1String(".wav")) || !lower.contains(u'.')) {
            QVERIFY(QFile::copy(wav, source));
        } else {
            QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav};
            if (lower.endsWith(QLatin1String(".mp3")))
                args << QStringLiteral("-f") << QStringLiteral("mp3");
            args << source;
            QCOMPARE(test::run(QStringLiteral("ffmpeg"), args), 0);
        }
        // The readBytes result is dereferenced without a check, which is acceptable here because
        // the file was just written.
        const QByteArray original = *fileio::readBytes(source);

        Library library;
        // A stale failure message is set, so the test can show that a successful import clears it.
        library.setMessage(QStringLiteral("前の失敗"));
        const auto record = QCoro::waitFor(library.importAudio(source));
        QVERIFY(record);
        // The extension is lower-cased, and a file without one is named audio.m4a even though its
        // bytes are WAV.
        QCOMPARE(record->audioName, audioName);
        QCOMPARE(record->title, title);
        // Imported audio has no separate tracks. Only filed captures list them.
        QVERIFY(!record->tracks);
        QCOMPARE(fileio::readBytes(record->filePath(audioName)).value_or(QByteArray()), original);
        // 2.5 seconds within 0.1. Encoders may add padding, so the check is not exact.
        QVERIFY2(std::abs(record->duration - 2.5) < 0.1, qPrintable(QString::number(record->duration)));
        QVERIFY(library.message().isEmpty()); // a success clears an earlier failure
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(library.items().first(), *record);
        QVERIFY(QFile::exists(source)); // copied, not moved
    }

    void importOfNonAudioHasNoDuration()
    {
        const QString source = work(QStringLiteral("notes.txt"));
        // 100 filler bytes that no probe can measure. The import still succeeds, keeping the .txt
        // extension with a duration of 0.
        writeBytes(source, 100);
        Library library;
        const auto record = QCoro::waitFor(library.importAudio(source));
        QVERIFY(record);
        QCOMPARE(record->duration, 0.0);
        QCOMPARE(record->audioName, QStringLiteral("audio.txt"));
        QVERIFY(library.message().isEmpty());
    }

    void importRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << ls::notRegularFile;
        QTest::newRow("vanished file") << "vanished" << ls::fileMissing;
        QTest::newRow("fifo") << "fifo" << ls::notRegularFile;
    }
    void importRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Each path ends in .wav, so only the kind of file system entry, and not the name, can
        // cause the refusal. The "vanished" path is never created.
        const QString path = work(QStringLiteral("refused-") + kind + QStringLiteral(".wav"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        Library library;
        const auto record = QCoro::waitFor(library.importAudio(path)); // a FIFO must not hang it
        QVERIFY(!record);
        // The message is the import prefix followed by the reason, with nothing between them.
        QCOMPARE(library.message(), ls::importFailedPrefix + reason);
        // A refused import leaves no folder behind in the recordings root.
        QVERIFY(recordingFolders().isEmpty());
    }

    void simultaneousImportsGetTheirOwnFolders()
    {
        const QString source = work(QStringLiteral("same.wav"));
        makeTone(source, 440, 0.5, 0.5);
        Library library;
        // Both imports start before either is awaited, so they are in flight together within the
        // same second.
        auto a = library.importAudio(source);
        auto b = library.importAudio(source);
        const auto first = QCoro::waitFor(a);
        const auto second = QCoro::waitFor(b);
        QVERIFY(first && second);
        QVERIFY(first->id != second->id);
        // The first 17 characters, the length of an id such as the one filed above, are shared.
        // The ids still differ, so the second import gets something extra instead of reusing the
        // first folder.
        QCOMPARE(second->id.left(17), first->id.left(17));
        QCOMPARE(library.items().size(), 2);
    }

    void captureIsFiledWithMixdown()
    {
        const QString capture = makeCapture(QStringLiteral("meeting-full"));
        QDir().mkpath(capture + QStringLiteral("/slides"));
        writeBytes(capture + QStringLiteral("/slides/0001_00003.jpg"), 2000);

        Library library;
        library.setMessage(QStringLiteral("前の失敗"));
        QString slidesFolder;
        bool picturesCopied = false;
        QDateTime askedStart, askedEnd;
        FilingHooks hooks;
        // The slides hook is given the recording's folder after the slide pictures have been
        // copied into it. Whatever it writes there, here slides.json, is kept.
        hooks.buildSlides = [&](QString folder) -> QCoro::Task<> {
            slidesFolder = folder;
            picturesCopied = QFile::exists(folder + QStringLiteral("/slides/0001_00003.jpg"));
            (void)fileio::writeAtomically(folder + QStringLiteral("/slides.json"),
                                          R"([{"file":"0001_00003.jpg","second":3,"text":""}])");
            co_return;
        };
        // The event hook is asked with the capture's start and an end near the moment of filing.
        // Its title replaces the title passed in.
        hooks.bestEvent = [&](QDateTime start, QDateTime end) -> QCoro::Task<std::optional<CalendarMatch>> {
            askedStart = start;
            askedEnd = end;
            CalendarMatch match;
            match.title = QStringLiteral("週次定例");
            match.attendees = {{QStringLiteral("Aki Sato"), QStringLiteral("aki@example.com")},
                               {QStringLiteral("bo@example.com"), QStringLiteral("bo@example.com")}};
            co_return match;
        };
        library.setFilingHooks(hooks);

        const QDateTime start = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5));
        const auto record = QCoro::waitFor(
            library.saveCapture(capture, QStringLiteral("会議 10:30"), start, QStringLiteral("決定事項")));
        QVERIFY(record);
        QCOMPARE(record->id, QStringLiteral("2025-06-02_103005"));
        QCOMPARE(record->date, start);
        QCOMPARE(record->title, QStringLiteral("週次定例"));
        QCOMPARE(record->calendarTitle, std::optional<QString>(QStringLiteral("週次定例")));
        // An attendee whose name differs from the address is written as "name <address>". One
        // whose name equals the address is written as the address alone.
        QCOMPARE(record->attendees,
                 std::optional<QStringList>({QStringLiteral("Aki Sato <aki@example.com>"), QStringLiteral("bo@example.com")}));
        QCOMPARE(record->tracks, std::optional<QStringList>({QStringLiteral("mic.caf"), QStringLiteral("system.caf")}));
        QCOMPARE(record->audioName, QStringLiteral("audio.m4a"));
        QCOMPARE(askedStart, start);
        // The end passed to the event hook lies no more than a minute before now, which means it
        // is taken when filing runs.
        QVERIFY(askedEnd >= QDateTime::currentDateTime().addSecs(-60));
        QCOMPARE(slidesFolder, record->folder());
        QVERIFY(picturesCopied);
        QVERIFY(QFile::exists(record->filePath(QStringLiteral("slides.json"))));
        QCOMPARE(record->memoText(), std::optional<QString>(QStringLiteral("決定事項")));
        // Unlike an import, a successful capture filing does not clear an earlier message.
        QCOMPARE(library.message(), QStringLiteral("前の失敗")); // filing leaves the banner alone
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(library.items().first(), *record);
        // A folder outside the captures folder is only read, never removed.
        QVERIFY(QFile::exists(capture + QStringLiteral("/mic.caf")));
        // The mixdown is readable like the tracks beside it, not private to its temporary name.
        QVERIFY(QFileInfo(record->filePath(QStringLiteral("audio.m4a"))).permissions() & QFileDevice::ReadOther);

        // As long as the longer track, both voices from zero, each at its own level.
        QVERIFY2(std::abs(record->duration - 5.0) < 0.05, qPrintable(QString::number(record->duration)));
        // The stored duration equals what a probe of the mixdown reports, not the sum or mean of
        // the tracks.
        QCOMPARE(audio::probeDuration(record->filePath(QStringLiteral("audio.m4a"))).value_or(0), record->duration);
        const std::vector<float> mixed = decode(record->filePath(QStringLiteral("audio.m4a")));
        // At 1.0 s both tones are playing, and each keeps its 0.5 level rather than being halved
        // by averaging.
        const double mic = amplitudeAt(mixed, 440, 1.0), other = amplitudeAt(mixed, 1000, 1.0);
        QVERIFY2(std::abs(mic - 0.5) < 0.05 && std::abs(other - 0.5) < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(mic).arg(other)));
        // At 3.5 s the 3-second mic track has ended and only the 5-second system track remains, so
        // the shorter track is padded with silence and not stretched.
        QVERIFY(amplitudeAt(mixed, 440, 3.5) < 0.02);
        QVERIFY(std::abs(amplitudeAt(mixed, 1000, 3.5) - 0.5) < 0.05);
        // No stray temporary file beside the mix.
        QCOMPARE(QDir(record->folder()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    }

    void loudTracksAreClippedNotAveraged()
    {
        const QString capture = work(QStringLiteral("meeting-loud"));
        QDir().mkpath(capture);
        makeTone(capture + QStringLiteral("/mic.caf"), 440, 2, 0.9);
        // The same tone at 0.9 in both tracks, so a summed mix reaches 1.8.
        makeTone(capture + QStringLiteral("/system.caf"), 440, 2, 0.9);
        Library library;
        const auto record = QCoro::waitFor(
            library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString()));
        QVERIFY(record);
        // An empty memo writes no memo.txt.
        QVERIFY(!QFile::exists(record->filePath(QStringLiteral("memo.txt"))));
        const std::vector<float> mixed = decode(record->filePath(QStringLiteral("audio.m4a")));
        // Averaging would give 0.9; the sum of 1.8 is clipped at full scale.
        float peak = 0;
        // Samples 24000 to 72000 cover 0.5 s to 1.5 s, away from any fade or padding at the edges.
        for (size_t i = 24000; i < 72000 && i < mixed.size(); ++i)
            peak = std::max(peak, std::abs(mixed[i]));
        // The upper bound of 1.1 allows a little overshoot from encoding.
        QVERIFY2(peak > 0.97 && peak < 1.1, qPrintable(QString::number(peak)));
        // A sine of 1.8 clipped at ±1 is nearly square, so its 440 Hz component measures above
        // 1.0. An average would measure 0.9.
        QVERIFY(amplitudeAt(mixed, 440, 0.5) > 1.0);
    }

    void monoMicKeepsItsLevelBesideStereoOtherSide()
    {
        // The usual capture: a mono microphone, the other side in stereo.
        const QString capture = work(QStringLiteral("meeting-mono-stereo"));
        QDir().mkpath(capture);
        makeTone(capture + QStringLiteral("/mic.caf"), 440, 2, 0.5, 1);
        makeTone(capture + QStringLiteral("/system.caf"), 1000, 2, 0.5, 2);
        Library library;
        const auto record = QCoro::waitFor(
            library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString()));
        QVERIFY(record);
        // The mono mic must appear in both output channels at its full 0.5, and each channel of
        // the stereo system track keeps its own 0.5.
        for (int channel : {0, 1}) {
            const std::vector<float> mixed = decode(record->filePath(QStringLiteral("audio.m4a")), channel);
            const double mic = amplitudeAt(mixed, 440, 0.5), other = amplitudeAt(mixed, 1000, 0.5);
            QVERIFY2(std::abs(mic - 0.5) < 0.05 && std::abs(other - 0.5) < 0.05,
                     qPrintable(QStringLiteral("channel %1: %2 %3").arg(channel).arg(mic).arg(other)));
        }
    }

    void tracksWithoutSoundAreLeftOut_data()
    {
        QTest::addColumn<qint64>("systemBytes");
        QTest::addColumn<bool>("kept");
        // A file of 130 bytes, cut from a real CAF, has no samples.
        QTest::newRow("header only") << qint64(130) << false;
        QTest::newRow("4096 bytes") << qint64(4096) << false;
        // 4096 bytes is dropped and 4097 is kept, so a track counts as sound only above 4096
        // bytes.
        QTest::newRow("4097 bytes") << qint64(4097) << true;
        QTest::newRow("missing") << qint64(-1) << false;
    }
    void tracksWithoutSoundAreLeftOut()
    {
        QFETCH(qint64, systemBytes);
        QFETCH(bool, kept);
        const QString capture = makeCapture(QStringLiteral("meeting-") + QString::fromLatin1(QTest::currentDataTag()));
        const QString system = capture + QStringLiteral("/system.caf");
        // The generated system track is removed first. Every row except "missing" then puts a
        // truncated copy in its place.
        QFile::remove(system);
        if (systemBytes >= 0) {
            // The start of a real capture, cut where the recorder stopped.
            makeTone(work(QStringLiteral("long.caf")), 1000, 1, 0.5);
            QFile::copy(work(QStringLiteral("long.caf")), system);
            // QFile::resize shortens the copy to exactly the row's size.
            QVERIFY(QFile::resize(system, systemBytes));
        }
        Library library;
        const auto record =
            QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString()));
        QVERIFY(record);
        QStringList expected = {QStringLiteral("mic.caf")};
        if (kept)
            expected << QStringLiteral("system.caf");
        QCOMPARE(record->tracks, std::optional<QStringList>(expected));
        // A dropped track is left out of both the track list and the recording folder.
        QCOMPARE(QFile::exists(record->filePath(QStringLiteral("system.caf"))), kept);
        // The mic alone still makes the mix.
        QVERIFY(std::abs(record->duration - 3.0) < 0.05);
        // This capture has no slides folder, so no slides.json is made.
        QVERIFY(!QFile::exists(record->filePath(QStringLiteral("slides.json"))));
    }

    void captureWithoutSoundIsNotFiled()
    {
        const QString capture = work(QStringLiteral("meeting-silent"));
        QDir().mkpath(capture + QStringLiteral("/slides"));
        // 4096 bytes is still at the threshold, so the mic counts as silent as well, and with no
        // track left the capture is refused.
        writeBytes(capture + QStringLiteral("/mic.caf"), 4096);
        writeBytes(capture + QStringLiteral("/system.caf"), 130);
        Library library;
        const auto record =
            QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString()));
        QVERIFY(!record);
        // The noSound message is used as it stands, without the capture-failure prefix.
        QCOMPARE(library.message(), ls::noSound);
        QVERIFY(library.items().isEmpty());
    }

    void emptySlidesAndNoEvent()
    {
        const QString capture = makeCapture(QStringLiteral("meeting-noslides"));
        // The slides folder exists but holds nothing.
        QDir().mkpath(capture + QStringLiteral("/slides"));
        bool slidesCalled = false;
        FilingHooks hooks;
        hooks.buildSlides = [&slidesCalled](QString) -> QCoro::Task<> {
            slidesCalled = true;
            co_return;
        };
        hooks.bestEvent = [](QDateTime, QDateTime) -> QCoro::Task<std::optional<CalendarMatch>> {
            co_return std::nullopt;
        };
        Library library;
        library.setFilingHooks(hooks);
        const auto record =
            QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議 9:00"), QDateTime::currentDateTime(), QString()));
        QVERIFY(record);
        // The hook is not called for an empty slides folder, and no slides folder is copied.
        QVERIFY(!slidesCalled);
        QVERIFY(!QFile::exists(record->filePath(QStringLiteral("slides"))));
        QCOMPARE(record->title, QStringLiteral("会議 9:00"));
        // With no event, both the calendar title and the attendees stay absent rather than empty.
        QVERIFY(!record->calendarTitle && !record->attendees);
    }

    void eventWithEmptyTitleKeepsTitle()
    {
        const QString capture = makeCapture(QStringLiteral("meeting-emptytitle"));
        FilingHooks hooks;
        hooks.bestEvent = [](QDateTime, QDateTime) -> QCoro::Task<std::optional<CalendarMatch>> {
            CalendarMatch match;
            match.title = QString();
            co_return match;
        };
        Library library;
        library.setFilingHooks(hooks);
        const auto record =
            QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議 9:00"), QDateTime::currentDateTime(), QString()));
        QVERIFY(record);
        QCOMPARE(record->title, QStringLiteral("会議 9:00"));
        // A matched event with an empty title keeps the given title, but the calendar title is
        // stored as present and empty.
        QCOMPARE(record->calendarTitle, std::optional<QString>(QString()));
        // The match has no attendees, and an empty list is stored as absent.
        QVERIFY(!record->attendees);
    }

    void unwritableInfoReportsFailure()
    {
        const QString capture = makeCapture(QStringLiteral("meeting-noinfo"));
        QDir().mkpath(capture + QStringLiteral("/slides"));
        writeBytes(capture + QStringLiteral("/slides/0001_00000.jpg"), 100);
        FilingHooks hooks;
        // A folder where "info.json" should go: the write cannot succeed.
        hooks.buildSlides = [](QString folder) -> QCoro::Task<> {
            // info.json is made a non-empty directory. This works only because the hook runs
            // before info.json is written, which fixes that order.
            QDir().mkpath(folder + QStringLiteral("/info.json/x"));
            co_return;
        };
        Library library;
        library.setFilingHooks(hooks);
        const auto record =
            QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString()));
        QVERIFY(!record);
        // The capture prefix followed by the shared file-write message. A failure at this point
        // lists nothing.
        QCOMPARE(library.message(), ls::captureFailedPrefix + strings::common::fileWriteFailed);
        QVERIFY(library.items().isEmpty());
    }

    void unusableRecordingsRootReportsFailure()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        // With a file at the root's path, no recording folder can be made there.
        writeBytes(Library::recordingsRoot(), 10); // a file where the folder should be
        const QString capture = makeCapture(QStringLiteral("meeting-noroot"));
        const QString source = work(QStringLiteral("noroot.wav"));
        makeTone(source, 440, 0.5, 0.5);
        Library library;
        QVERIFY(!QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), QDateTime::currentDateTime(), QString())));
        // Both calls fail without throwing, each with its own prefix.
        QVERIFY(library.message().startsWith(ls::captureFailedPrefix));
        QVERIFY(!QCoro::waitFor(library.importAudio(source)));
        QVERIFY(library.message().startsWith(ls::importFailedPrefix));
        // The blocking file is removed, so the recordings folder can be made again for the tests
        // that follow.
        QFile::remove(Library::recordingsRoot());
    }

    void mixOfNothingMakesNoFile()
    {
        const QString target = work(QStringLiteral("nothing.m4a"));
        // The single source does not exist, so there is nothing to mix.
        QCoro::waitFor(Library::mix({work(QStringLiteral("absent.caf"))}, target));
        QVERIFY(!QFile::exists(target));
        // Temporaries are named with a dot, the target's name and a suffix. None of that form may
        // remain after a failed mix.
        QCOMPARE(QDir(m_work.path()).entryList({QStringLiteral(".nothing*")}, QDir::Hidden | QDir::Files).size(), 0);
    }

    // A mixdown killed half-way left its hidden temporary behind: the next mix
    // into that place removes it (and nothing else that merely looks alike).
    void staleMixTemporaryIsRemoved()
    {
        const QString folder = work(QStringLiteral("stale"));
        QDir().mkpath(folder);
        writeBytes(folder + QStringLiteral("/.audio.m4a.Ab3xYz"), 100000);
        writeBytes(folder + QStringLiteral("/.audio.m4a.keep"), 10);
        const QString tone = folder + QStringLiteral("/mic.caf");
        makeTone(tone, 440, 1.0, 0.5);
        QCoro::waitFor(Library::mix({tone}, folder + QStringLiteral("/audio.m4a")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/audio.m4a")));
        // Only the name shaped like a mix temporary goes. The ".keep" file differs in its suffix
        // and is left alone.
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".audio.m4a.*")}, QDir::Hidden | QDir::Files),
                 QStringList{QStringLiteral(".audio.m4a.keep")});
    }
};

HARKLOG_TEST_MAIN(TestFiling)
#include "test_filing.moc"
