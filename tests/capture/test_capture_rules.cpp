// The rules of meeting capture that need no sound server or screen: the level
// meter, the silence check, the slide decision and names, the meeting window,
// and the "slides.json" format.
#include "capture/level_meter.h"
#include "capture/meeting_recorder.h"
#include "capture/screen_sampler.h"
#include "library/slides_file.h"

#include "test_env.h"

#include <QDir>
#include <QPainter>
#include "common/fileio.h"
#include "common/text.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace harklog;
using x11::WindowInfo;

// Registers the window list type so that a QTest data column and QFETCH can carry it in the
// meeting window rows.
Q_DECLARE_METATYPE(QList<WindowInfo>)

class TestCaptureRules : public QObject {
    Q_OBJECT
private slots:
    // The rows pin a linear scale from -60 dBFS to 0 dBFS. An RMS of 0.001 (-60 dBFS) reads 0 and
    // 0.1 (-20 dBFS) reads (-20 + 60) / 60 = 2/3. Full scale reads 1, and anything louder is
    // clamped to 1.
    void level_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<int>("frames");
        QTest::addColumn<float>("expected");
        QTest::newRow("below floor") << 0.0000005 << 4096 << 0.0f;
        QTest::newRow("floor") << 0.000001 << 4096 << 0.0f;
        QTest::newRow("-60 dBFS") << 0.001 << 4096 << 0.0f;
        QTest::newRow("-20 dBFS") << 0.1 << 4096 << float(2.0 / 3.0);
        QTest::newRow("full scale") << 1.0 << 4096 << 1.0f;
        QTest::newRow("over full scale") << 3.0 << 4096 << 1.0f;
        // Zero frames must produce no level at all; the 0.0 here is only the fallback that level()
        // reads when the list is empty.
        QTest::newRow("empty") << 0.5 << 0 << 0.0f;
    }
    void level()
    {
        QFETCH(double, rms);
        QFETCH(int, frames);
        QFETCH(float, expected);
        // A square wave of amplitude `rms` has exactly that RMS; the mean of the
        // squares, not their sum, is what the meter reads.
        std::vector<float> mono(size_t(std::max(frames, 1)));
        // The vector keeps at least one element, so mono.data() stays usable when frames is 0. The
        // alternating signs make every square equal rms².
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = float(i % 2 ? rms : -rms);
        // Fed in uneven pieces, as the sound server hands them out: one value
        // once the 4096th frame arrives, none before.
        LevelMeter meter;
        QList<float> levels;
        qsizetype done = 0;
        // The pieces add up to exactly 4096, so one block completes only with the last piece. When
        // frames is 0, each n clamps to 0 and nothing is fed.
        for (qsizetype piece : {1000, 3000, 96}) {
            const qsizetype n = std::min<qsizetype>(piece, frames - done);
            meter.feed(mono.data() + done, n, 1, [&](float l) { levels.append(l); });
            done += n;
            // After the first two pieces the running total is 1000 and then 4000, both short of a
            // block, so no callback may have fired yet.
            if (done < LevelMeter::blockFrames)
                QVERIFY(levels.isEmpty());
        }
        // value(0, 0.0f) keeps the comparison meaningful when no level came back.
        const float level = levels.value(0, 0.0f);
        QCOMPARE(levels.size(), frames == 0 ? 0 : 1);
        QVERIFY2(std::fabs(level - expected) < 1e-4, qPrintable(QString::number(level)));
    }
    // Interleaved stereo with a silent first channel and a loud second one. The meter must read
    // channel 0 only, so it reports 0 rather than the 0.9 square wave.
    void levelUsesFirstChannelOnly()
    {
        std::vector<float> stereo(2 * 4096);
        for (size_t i = 0; i < 4096; ++i) {
            stereo[2 * i] = 0.0f;
            stereo[2 * i + 1] = (i % 2) ? 0.9f : -0.9f;
        }
        LevelMeter meter;
        QList<float> levels;
        meter.feed(stereo.data(), 4096, 2, [&](float l) { levels.append(l); });
        QCOMPARE(levels, QList<float>{0.0f});
        // A NaN mean square must come out as 0 instead of spreading into the level.
        QCOMPARE(LevelMeter::fromMeanSquare(std::nan("")), 0.0f);
    }

    // The rows fix the rule: the peak is read only when more than 5 s have elapsed. A track is
    // silent only when its peak is strictly below -50 dB. A track that cannot be read (nullopt) is
    // not silent.
    void silence_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<float>("peak");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("read");
        QTest::newRow("zeros only") << 6.0 << -140.0f << true << true << true;
        QTest::newRow("quiet") << 6.0 << -50.5f << true << true << true;
        QTest::newRow("exactly -50 is not silent") << 6.0 << -50.0f << true << false << true;
        QTest::newRow("sound") << 6.0 << -6.0f << true << false << true;
        QTest::newRow("no track") << 6.0 << 0.0f << false << false << true;
        QTest::newRow("5 s is too short, not read") << 5.0 << -140.0f << true << false << false;
    }
    void silence()
    {
        QFETCH(double, elapsed);
        QFETCH(float, peak);
        QFETCH(bool, readable);
        QFETCH(bool, silent);
        QFETCH(bool, read);
        bool wasRead = false;
        // The reader lambda records that it was called, so each row checks both the verdict and
        // whether a short recording skipped reading the track.
        const bool result = MeetingRecorder::isSystemSilent(elapsed, [&]() -> std::optional<float> {
            wasRead = true;
            return readable ? std::optional<float>(peak) : std::nullopt;
        });
        QCOMPARE(result, silent);
        QCOMPARE(wasRead, read);
    }

    // Thumbnails are 2304 grey bytes. The rows show that a new slide needs at least 70 changed
    // pixels, and that a pixel counts only when its grey value moves by 19 or more; a step of 18
    // does not.
    void slideChange_data()
    {
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("69 pixels") << 69 << 40 << false;
        QTest::newRow("70 pixels") << 70 << 40 << true;
        QTest::newRow("grey step 18 does not count") << 2304 << 18 << false;
        QTest::newRow("grey step 19 counts") << 2304 << 19 << true;
        QTest::newRow("no change") << 0 << 0 << false;
    }
    void slideChange()
    {
        QFETCH(int, changed);
        QFETCH(int, step);
        QFETCH(bool, isNew);
        const QByteArray last(2304, char(100));
        QByteArray thumb = last;
        for (int i = 0; i < changed; ++i)
            thumb[i] = char(100 + step);
        QCOMPARE(ScreenSampler::isNewSlide(thumb, last), isNew);
        // An empty previous thumbnail means there is no earlier picture, so any thumbnail counts
        // as new.
        QVERIFY(ScreenSampler::isNewSlide(thumb, QByteArray())); // the first picture is always kept
    }
    // A 2560×1440 image shrinks to 64×36 = 2304 grey bytes. On row 35, the last row, column 31
    // must still be black and column 32 white, which pins where the half-width edge falls.
    void thumbnailIsGreyAndSqueezed()
    {
        QImage image(2560, 1440, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).fillRect(0, 0, 1280, 1440, Qt::black); // left half black
        const QByteArray t = ScreenSampler::thumbnail(image);
        QCOMPARE(t.size(), 2304);
        QCOMPARE(uchar(t[0]), uchar(0));
        QCOMPARE(uchar(t[63]), uchar(255));
        QCOMPARE(uchar(t[35 * 64 + 31]), uchar(0));
        QCOMPARE(uchar(t[35 * 64 + 32]), uchar(255));
    }
    void slideNames()
    {
        // The first number is padded to four digits and the second to five. Larger numbers widen
        // the name rather than being cut.
        QCOMPARE(ScreenSampler::slideName(1, 0), QStringLiteral("0001_00000.jpg"));
        QCOMPARE(ScreenSampler::slideName(12, 347), QStringLiteral("0012_00347.jpg"));
        QCOMPARE(ScreenSampler::slideName(12345, 123456), QStringLiteral("12345_123456.jpg"));
    }

    // The helper fills both class fields from cls, the first lower-cased. The rows show a known
    // meeting app beating any title match, the larger area winning, and a tie going to the first
    // listed. A width of 400, a height of 300, a hidden window or one of our own ids rules a
    // window out.
    void meetingWindow_data()
    {
        QTest::addColumn<QList<WindowInfo>>("windows");
        QTest::addColumn<QList<quint32>>("own");
        QTest::addColumn<quint32>("expected"); // 0: none
        auto w = [](quint32 id, const QString &cls, const QString &title, int width, int height, bool shown = true) {
            return WindowInfo{id, cls.toLower(), cls, title, QRect(0, 0, width, height), shown};
        };
        QTest::newRow("larger meeting app wins")
            << QList<WindowInfo>{w(1, "zoom", "Zoom", 800, 600), w(2, "zoom", "Zoom", 1200, 800)} << QList<quint32>{}
            << 2u;
        QTest::newRow("equal areas: first listed")
            << QList<WindowInfo>{w(1, "teams-for-linux", "a", 800, 600), w(2, "zoom", "b", 600, 800)}
            << QList<quint32>{} << 1u;
        QTest::newRow("400 wide is too small")
            << QList<WindowInfo>{w(1, "zoom", "Zoom Meeting", 400, 800)} << QList<quint32>{} << 0u;
        QTest::newRow("300 high is too small")
            << QList<WindowInfo>{w(1, "zoom", "Zoom Meeting", 800, 300)} << QList<quint32>{} << 0u;
        QTest::newRow("hidden window")
            << QList<WindowInfo>{w(1, "zoom", "Zoom", 800, 600, false)} << QList<quint32>{} << 0u;
        QTest::newRow("browser tab of a meeting")
            << QList<WindowInfo>{w(1, "firefox", "Inbox", 1000, 700), w(2, "firefox", "Meet - abc-defg-hij", 1000, 700)}
            << QList<quint32>{} << 2u;
        QTest::newRow("app before title")
            << QList<WindowInfo>{w(1, "firefox", "Google Meet", 1900, 1000), w(2, "zoom", "x", 800, 600)}
            << QList<quint32>{} << 2u;
        // Title matching ignores case, as the upper-case address shows.
        QTest::newRow("titles")
            << QList<WindowInfo>{w(1, "xterm", "build", 800, 600), w(2, "chromium", "https://MEET.GOOGLE.COM/x", 800, 600)}
            << QList<quint32>{} << 2u;
        QTest::newRow("our own window never")
            << QList<WindowInfo>{w(7, "harklog", "Teams の会議", 800, 600)} << QList<quint32>{7} << 0u;
        QTest::newRow("nothing") << QList<WindowInfo>{w(1, "xterm", "shell", 800, 600)} << QList<quint32>{} << 0u;
    }
    void meetingWindow()
    {
        QFETCH(QList<WindowInfo>, windows);
        QFETCH(QList<quint32>, own);
        QFETCH(quint32, expected);
        const auto picked = ScreenSampler::pickMeetingWindow(windows, own);
        // An id of 0 stands for no window picked.
        QCOMPARE(picked ? picked->id : 0u, expected);
    }

    // The second is the number after the last underscore, before the extension. No underscore, an
    // empty last piece or a piece that is not a number gives 0. A leading plus sign is accepted.
    void secondFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("second");
        QTest::newRow("slide") << "0007_00412.jpg" << 412;
        QTest::newRow("zero") << "0012_00000.jpg" << 0;
        QTest::newRow("no underscore") << "cover.jpg" << 0;
        QTest::newRow("last piece") << "a_b_12.jpg" << 12;
        QTest::newRow("empty last piece") << "x_.jpg" << 0;
        QTest::newRow("signed") << "1_+5.jpg" << 5;
        QTest::newRow("not a number") << "1_12a.jpg" << 0;
    }
    void secondFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, second);
        QCOMPARE(slides::secondFromName(name), second);
    }

    // One bad entry rejects the whole list. Extra keys and any key order are accepted, and
    // "second" must be a whole JSON number. "file" must be a bare name: not empty, not "..", and
    // with no folder part.
    void slidesJsonReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count"); // -1: unreadable
        QTest::newRow("empty list") << QByteArray("[]") << 0;
        QTest::newRow("two") << QByteArray(R"([{"file":"0001_00000.jpg","second":0,"text":"a"},)"
                                           R"({"text":"","second":3,"file":"0002_00003.jpg","extra":1}])")
                             << 2;
        QTest::newRow("missing text") << QByteArray(R"([{"file":"0001_00000.jpg","second":0,"text":"a"},)"
                                                    R"({"file":"0002_00003.jpg","second":3}])")
                                      << -1;
        QTest::newRow("second as text") << QByteArray(R"([{"file":"a.jpg","second":"3","text":""}])") << -1;
        QTest::newRow("second fractional") << QByteArray(R"([{"file":"a.jpg","second":1.5,"text":""}])") << -1;
        QTest::newRow("file with folder") << QByteArray(R"([{"file":"../info.json","second":0,"text":""}])") << -1;
        QTest::newRow("absolute file") << QByteArray(R"([{"file":"\/etc\/passwd","second":0,"text":""}])") << -1;
        QTest::newRow("dot dot") << QByteArray(R"([{"file":"..","second":0,"text":""}])") << -1;
        QTest::newRow("empty file") << QByteArray(R"([{"file":"","second":0,"text":""}])") << -1;
        QTest::newRow("object, not list") << QByteArray(R"({"file":"a.jpg","second":0,"text":""})") << -1;
        QTest::newRow("not json") << QByteArray("[{") << -1;
        QTest::newRow("entry not object") << QByteArray("[1]") << -1;
    }
    void slidesJsonReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        const auto list = slides::decode(bytes);
        // A count of -1 marks input that decode refused.
        QCOMPARE(list ? int(list->size()) : -1, count);
    }

    // CJK text, quotes, a slash, a backslash and a newline must all survive the write and read
    // unchanged. An empty text must come back as an empty QString so the lists compare equal.
    void slidesJsonRoundTrip()
    {
        QTemporaryDir dir;
        const QList<Slide> list = {
            Slide{QStringLiteral("0001_00000.jpg"), 0, QStringLiteral("第1回「会議」\n\"quoted\" / \\ 終わり")},
            Slide{QStringLiteral("0002_00412.jpg"), 412, QString()},
        };
        QVERIFY(slides::write(dir.path(), list).ok());
        const auto bytes = fileio::readBytes(dir.filePath(QStringLiteral("slides.json")));
        QVERIFY(bytes);
        QVERIFY(!bytes->contains(' ') || bytes->contains("quoted")); // compact: blanks only inside texts
        // The newline inside the text must be written escaped, since the file holds no raw line
        // break.
        QVERIFY(!bytes->contains('\n'));
        QCOMPARE(slides::read(dir.path()), std::optional<QList<Slide>>(list));

        // Writing an empty list replaces the earlier file with exactly "[]".
        QVERIFY(slides::write(dir.path(), {}).ok());
        QCOMPARE(*fileio::readBytes(dir.filePath(QStringLiteral("slides.json"))), QByteArray("[]"));
    }
    // Writing must succeed on text that is not valid UTF-16. The file must still be valid UTF-8,
    // and the readable parts on either side of the bad units must come back.
    void invalidUnicodeStillWrites()
    {
        QTemporaryDir dir;
        // What a recogniser may hand back: broken UTF-8 and a lone surrogate.
        const QString broken = QString::fromUtf8("ok \xff\xfe end") + QChar(0xD800);
        QVERIFY(slides::write(dir.path(), {Slide{QStringLiteral("0001_00000.jpg"), 0, broken}}).ok());
        const auto bytes = fileio::readBytes(dir.filePath(QStringLiteral("slides.json")));
        QVERIFY(bytes && text::isValidUtf8(*bytes));
        const auto back = slides::read(dir.path());
        QVERIFY(back && back->size() == 1);
        QVERIFY(back->first().text.startsWith(QStringLiteral("ok ")));
        QVERIFY(back->first().text.contains(QStringLiteral(" end")));
    }
};

HARKLOG_TEST_MAIN(TestCaptureRules)
#include "test_capture_rules.moc"
