// Playback through the real sound server of scripts/test-env: each test plays
// into a null sink of its own and records that sink's monitor, so the sound
// that came out is measured, not the player's own account of it.
#include "platform/playback/audio_player.h"

#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <vector>

using namespace harklog;

namespace {

// Tones are made and recorded at this rate, so a sample count divided by it gives seconds.
constexpr int rate = 48000;

// Records a sink's monitor as mono float samples with parec.
class MonitorRecording {
public:
    // Starts parec on the sink's monitor, writing raw 32-bit little-endian floats in one channel
    // to standard output, which stop later reads in one piece.
    explicit MonitorRecording(const QString &sink)
    {
        m_parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), sink + QStringLiteral(".monitor"),
                                                QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                                QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"),
                                                QStringLiteral("--raw")});
        m_parec.waitForStarted();
        QTest::qWait(300); // the record stream is up before anything plays
    }

    // Terminates parec and turns whatever bytes it wrote into floats. The integer division drops a
    // trailing partial sample, and no output gives an empty vector.
    std::vector<float> stop()
    {
        QTest::qWait(400); // the last sound reaches the monitor
        m_parec.terminate();
        m_parec.waitForFinished(5000);
        const QByteArray raw = m_parec.readAllStandardOutput();
        std::vector<float> samples(size_t(raw.size()) / sizeof(float));
        std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
        return samples;
    }

private:
    QProcess m_parec;
};

// Indexes of the first and last loud sample. Both stay -1 when nothing is loud, which callers
// check with first >= 0.
struct Span {
    qsizetype first = -1;
    qsizetype last = -1;
    // For example, first 12000 and last 108000 give 96000 / 48000 = 2.0 seconds.
    double seconds() const { return double(last - first) / rate; }
};

// Keeps the first and last sample whose magnitude passes 0.05. The tones are made at volume 0.5,
// so they clear this threshold easily.
Span loudSpan(const std::vector<float> &s)
{
    Span span;
    for (qsizetype i = 0; i < qsizetype(s.size()); ++i)
        if (std::abs(s[size_t(i)]) > 0.05f) {
            if (span.first < 0)
                span.first = i;
            span.last = i;
        }
    return span;
}

// The frequency of a steady tone between two sample positions, from its zero crossings.
double frequency(const std::vector<float> &s, qsizetype from, qsizetype to)
{
    int crossings = 0;
    for (qsizetype i = from + 1; i < to; ++i)
        if ((s[size_t(i - 1)] < 0) != (s[size_t(i)] < 0))
            ++crossings;
    // Each sine period crosses zero twice, so half the crossings divided by the seconds gives the
    // frequency. For example, about 880 crossings over 1.0 s give 880 / 2 / 1.0 = 440 Hz.
    return crossings / 2.0 / (double(to - from) / rate);
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT

    QString m_sink;
    QString m_module;

    // Writes a two-channel file at this rate into the sandbox with sox synth, at half volume. The
    // caller's arguments give length, wave and frequency. It returns an empty path if sox fails.
    QString makeTone(const QString &name, const QStringList &synth)
    {
        const QString path = QDir(test::sandboxRoot()).filePath(name);
        QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                         QStringLiteral("2"), path, QStringLiteral("synth")};
        args << synth << QStringLiteral("vol") << QStringLiteral("0.5");
        return test::run(QStringLiteral("sox"), args) == 0 ? path : QString();
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        // The process id in the sink name keeps concurrent runs on one sound server apart.
        m_sink = QStringLiteral("playtest%1").arg(QCoreApplication::applicationPid());
        QByteArray out;
        QCOMPARE(test::run(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                                      QStringLiteral("sink_name=") + m_sink, QStringLiteral("norewinds=1")},
                           &out),
                 0);
        // pactl prints the new module's index, which is kept so cleanupTestCase unloads only this
        // sink.
        m_module = QString::fromLatin1(out).trimmed();
        // The player plays to the default sink; this process's default is ours.
        qputenv("PULSE_SINK", m_sink.toUtf8());
    }

    void cleanupTestCase()
    {
        // Empty when initTestCase skipped or loading failed, so then nothing is unloaded.
        if (!m_module.isEmpty())
            test::run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
    }

    void openTellsAtOnce()
    {
        const QString tone = makeTone(QStringLiteral("four.wav"), {QStringLiteral("4"), QStringLiteral("sine"),
                                                                   QStringLiteral("440")});
        QVERIFY(!tone.isEmpty());
        auto player = playback::openFile(tone);
        QVERIFY(player);
        // Duration and a position of 0 must be known right after openFile, before any play.
        QVERIFY(std::abs(player->duration() - 4.0) < 0.01);
        QCOMPARE(player->position(), 0.0);
        QVERIFY(!player->isPlaying());

        const QString text = QDir(test::sandboxRoot()).filePath(QStringLiteral("notes.wav"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not audio at all\n");
        f.close();
        // A .wav name with text inside gives no player, and neither does a missing file.
        QVERIFY(!playback::openFile(text));
        QVERIFY(!playback::openFile(QDir(test::sandboxRoot()).filePath(QStringLiteral("missing.m4a"))));
    }

    // The sound server lists the playing stream under the program's name and
    // icon, as music, by its own name, as `pactl` shows it.
    void streamNamesTheProgram()
    {
        const QString tone = makeTone(QStringLiteral("named.wav"), {QStringLiteral("4"), QStringLiteral("sine"),
                                                                    QStringLiteral("440")});
        auto player = playback::openFile(tone);
        QVERIFY(player);
        QVERIFY(player->play());
        // Lists this process's playback streams, one line each of name, id, icon, role and media
        // name. Streams are matched by application.process.id, so other programs' streams on the
        // shared server are ignored.
        auto streams = [this] {
            QByteArray out;
            test::run(QStringLiteral("pactl"),
                      {QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sink-inputs")}, &out);
            QStringList seen;
            for (const QJsonValue &v : QJsonDocument::fromJson(out).array()) {
                const QJsonObject props = v.toObject().value(QStringLiteral("properties")).toObject();
                if (props.value(QStringLiteral("application.process.id")).toString().toLongLong()
                    == QCoreApplication::applicationPid())
                    seen << QStringList{props.value(QStringLiteral("application.name")).toString(),
                                        props.value(QStringLiteral("application.id")).toString(),
                                        props.value(QStringLiteral("application.icon_name")).toString(),
                                        props.value(QStringLiteral("media.role")).toString(),
                                        props.value(QStringLiteral("media.name")).toString()}
                                .join(u' ');
            }
            return seen;
        };
        // Retries until the stream appears, since the server may list it only some time after play
        // returns.
        QTRY_COMPARE(streams(), QStringList{QStringLiteral("HARKLOG org.harklog.Harklog org.harklog.Harklog music playback")});
        player->stop();
    }

    // Twice as fast: the same pitch, half the time, then wound back.
    void doubleSpeedKeepsThePitch()
    {
        const QString tone = makeTone(QStringLiteral("tone.wav"), {QStringLiteral("4"), QStringLiteral("sine"),
                                                                   QStringLiteral("440")});
        auto player = playback::openFile(tone);
        QVERIFY(player);
        MonitorRecording monitor(m_sink);
        // At rate 2.0 the 4-second tone should be heard for about 2 seconds, still at 440 Hz.
        player->setRate(2.0f);
        QVERIFY(player->play());
        QVERIFY(player->isPlaying());
        // Playback ends at the file's end, and position then reads 0 again.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        const std::vector<float> heard = monitor.stop();
        QCOMPARE(player->position(), 0.0);

        const Span span = loudSpan(heard);
        QVERIFY(span.first >= 0);
        QVERIFY2(std::abs(span.seconds() - 2.0) < 0.1, qPrintable(QString::number(span.seconds())));
        // A fifth of a second is left out at each end of the loud span, so the span's edges do not
        // enter the crossing count.
        const double hz = frequency(heard, span.first + rate / 5, span.last - rate / 5);
        QVERIFY2(std::abs(hz - 440.0) < 10.0, qPrintable(QString::number(hz)));
    }

    // From a position, the first sound heard is that position's: 220 Hz for
    // two seconds, then 880 Hz; started at 1.5 s, the change comes 0.5 s in.
    void seekLandsOnTheSpot()
    {
        const QString low = makeTone(QStringLiteral("low.wav"), {QStringLiteral("2"), QStringLiteral("sine"),
                                                                 QStringLiteral("220")});
        const QString high = makeTone(QStringLiteral("high.wav"), {QStringLiteral("2"), QStringLiteral("sine"),
                                                                   QStringLiteral("880")});
        const QString steps = QDir(test::sandboxRoot()).filePath(QStringLiteral("steps.wav"));
        // sox joins the two inputs into steps.wav: 2 s at 220 Hz followed by 2 s at 880 Hz.
        QCOMPARE(test::run(QStringLiteral("sox"), {low, high, steps}), 0);
        auto player = playback::openFile(steps);
        QVERIFY(player);
        player->setPosition(1.5);
        QCOMPARE(player->position(), 1.5);
        MonitorRecording monitor(m_sink);
        QVERIFY(player->play());
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        const std::vector<float> heard = monitor.stop();

        const Span span = loudSpan(heard);
        QVERIFY(span.first >= 0);
        // Started at 1.5 s in a 4 s file, 2.5 s of sound should be heard.
        QVERIFY2(std::abs(span.seconds() - 2.5) < 0.05, qPrintable(QString::number(span.seconds())));
        // The first half-period short enough to be 880 Hz.
        qsizetype previous = -1, change = -1;
        // At 48000 Hz a half period lasts about 109 samples at 220 Hz and about 27 at 880 Hz. So
        // the first gap under 50 samples between crossings marks the 880 Hz tone, and its earlier
        // crossing is taken as the change point.
        for (qsizetype i = span.first + 1; i < span.last && change < 0; ++i)
            if ((heard[size_t(i - 1)] < 0) != (heard[size_t(i)] < 0)) {
                if (previous >= 0 && i - previous < 50)
                    change = previous;
                previous = i;
            }
        QVERIFY(change > 0);
        // Expect 0.5 s, the 2.0 − 1.5 s of low tone left, which is about 24000 samples after
        // span.first.
        const double at = double(change - span.first) / rate;
        QVERIFY2(std::abs(at - 0.5) < 0.02, qPrintable(QString::number(at)));
    }

    // Pausing holds the place; a new speed while paused does not start it.
    void pauseAndSpeedWhilePaused()
    {
        const QString tone = makeTone(QStringLiteral("long.wav"), {QStringLiteral("10"), QStringLiteral("sine"),
                                                                   QStringLiteral("440")});
        auto player = playback::openFile(tone);
        QVERIFY(player);
        QVERIFY(player->play());
        // Waits until more than half a second has played, so the pause comes partway through the
        // file.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0.5, 10000);
        player->pause();
        const double held = player->position();
        QTest::qWait(300);
        QVERIFY(std::abs(player->position() - held) < 0.01);
        // A new speed while paused must neither start playback nor move the position by more than
        // 30 ms.
        player->setRate(1.5f);
        QTest::qWait(300);
        QVERIFY(!player->isPlaying());
        QVERIFY2(std::abs(player->position() - held) < 0.03,
                 qPrintable(QStringLiteral("%1 vs %2").arg(player->position()).arg(held)));
        QVERIFY(player->play());
        // Playback resumes from the held position and runs on past it.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > held + 0.5, 10000);
        player->stop();
        const double stopped = player->position();
        QVERIFY(!player->isPlaying());
        QTest::qWait(200);
        QCOMPARE(player->position(), stopped);
    }
};

HARKLOG_TEST_MAIN(TestPlayback)
#include "test_playback.moc"
