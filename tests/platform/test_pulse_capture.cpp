// The sound server's sources and the float CAF files that recordings are written
// into, including a file cut off before it was closed (as by a crash).
#include "platform/audio/caf_writer.h"
#include "platform/pulse/source_capture.h"

#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <vector>

using namespace harklog;

class TestPulseCapture : public QObject {
    Q_OBJECT

    static std::vector<float> tone(int frames, int channels, float amplitude)
    {
        // Frames are interleaved and alternate in sign each frame. Every channel but the last gets
        // half the amplitude, so a block's peak equals the amplitude given, for example 0.25 for
        // the loud block.
        std::vector<float> s(size_t(frames) * channels);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s[size_t(i) * channels + c] = (i % 2 ? amplitude : -amplitude) * (c == channels - 1 ? 1.0f : 0.5f);
        return s;
    }

private slots:
    void defaultSources()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        // open returns an empty optional on success. After it, sourceName and format describe the
        // source that was picked.
        pulse::SourceCapture mic(pulse::Source::Microphone);
        QVERIFY(!mic.open());
        // "mic" and "speaker.monitor" are the default source and sink of the sound server that the
        // test environment provides.
        QCOMPARE(mic.sourceName(), QStringLiteral("mic"));
        QVERIFY(mic.format().sampleRate > 0 && mic.format().channels > 0);
        // The second argument asks for two channels, and format reports that count.
        pulse::SourceCapture monitor(pulse::Source::OutputMonitor, 2);
        QVERIFY(!monitor.open());
        QCOMPARE(monitor.sourceName(), QStringLiteral("speaker.monitor"));
        QCOMPARE(monitor.format().channels, 2);
        int blocks = 0;
        // The callback counts blocks with at least one frame. start also returns an empty optional
        // on success.
        QVERIFY(!monitor.start([&](const float *, qsizetype frames) { blocks += frames > 0; }));
        QTest::qWait(300);
        monitor.stop();
        const int seen = blocks;
        QVERIFY(seen > 0);
        QTest::qWait(100);
        QCOMPARE(blocks, seen); // nothing arrives after stop
    }

    // The sound server lists both capture streams under the program's name
    // and icon, with the role of a recording, as `pactl` shows them.
    void streamsNameTheProgram()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        pulse::SourceCapture mic(pulse::Source::Microphone);
        pulse::SourceCapture monitor(pulse::Source::OutputMonitor);
        QVERIFY(!mic.open() && !monitor.open());
        QVERIFY(!mic.start([](const float *, qsizetype) {}));
        QVERIFY(!monitor.start([](const float *, qsizetype) {}));
        QByteArray out;
        // The listing is taken while both streams run, and stop comes only after it, so both
        // source outputs are present.
        QCOMPARE(test::run(QStringLiteral("pactl"), {QStringLiteral("--format=json"), QStringLiteral("list"),
                                                     QStringLiteral("source-outputs")},
                           &out),
                 0);
        mic.stop();
        monitor.stop();
        QStringList seen;
        for (const QJsonValue &v : QJsonDocument::fromJson(out).array()) {
            const QJsonObject props = v.toObject().value(QStringLiteral("properties")).toObject();
            // Streams from other processes sharing the server are skipped.
            if (props.value(QStringLiteral("application.process.id")).toString().toLongLong()
                != QCoreApplication::applicationPid())
                continue;
            seen << QStringList{props.value(QStringLiteral("application.name")).toString(),
                                props.value(QStringLiteral("application.id")).toString(),
                                props.value(QStringLiteral("application.icon_name")).toString(),
                                props.value(QStringLiteral("media.role")).toString()}
                        .join(u' ');
        }
        const QString expected = QStringLiteral("HARKLOG org.harklog.Harklog org.harklog.Harklog production");
        // Exactly two entries are expected, one per capture, each with the same name, id, icon and
        // role.
        QCOMPARE(seen, (QStringList{expected, expected}));
    }

    // A microphone with more channels than the usual layouts know (an eight-input
    // interface) is recorded with its own channel layout. A private server: the
    // shared one's default source must not change under other tests.
    void manyChannelMicrophone()
    {
        if (!test::haveTool(QStringLiteral("pulseaudio")))
            QSKIP("needs pulseaudio");
        // A temporary dir holds the config, the socket and the private server's home.
        QTemporaryDir rt;
        const QString socket = rt.filePath(QStringLiteral("native"));
        QFile conf(rt.filePath(QStringLiteral("default.pa")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The private server has one null sink with eight aux channels, and its monitor is set as
        // the default source. So Source::Microphone must open an eight-channel source.
        conf.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socket)
                   + "\nload-module module-null-sink sink_name=eight channels=8 "
                     "channel_map=aux0,aux1,aux2,aux3,aux4,aux5,aux6,aux7\n"
                     "set-default-source eight.monitor\n");
        conf.close();
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, config, runtime and state paths all point into the temporary dir, away from the
        // user's files and the shared server's.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(QString::fromLatin1(name), rt.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:")); // one server per bus
        env.remove(QStringLiteral("DISPLAY"));
        server.setProcessEnvironment(env);
        server.start(QStringLiteral("pulseaudio"),
                     {"-n", "-F", conf.fileName(), "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                      "--disallow-exit", "--log-target=stderr", "--log-level=error"});
        QVERIFY(server.waitForStarted());
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // Every exit from this test, including an early return from a failed QVERIFY, puts
        // PULSE_SERVER back and kills the private server. restore is declared after server, so it
        // is destroyed before server.
        struct Restore {
            QProcess &server;
            QByteArray saved;
            ~Restore()
            {
                qputenv("PULSE_SERVER", saved);
                server.kill();
                server.waitForFinished();
            }
        } restore{server, saved};
        // From here on, this process's pulse clients connect to the private server's socket.
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));

        // Starts as a failure so the loop runs at least once. It retries open every 100 ms for up
        // to 10 seconds while the server starts, and shows the server's stderr if it never
        // answers.
        std::optional<pulse::Failure> failure = pulse::Failure{pulse::Step::Connect, 0};
        QElapsedTimer waited;
        waited.start();
        while (failure && waited.elapsed() < 10000) {
            pulse::SourceCapture probe(pulse::Source::Microphone);
            failure = probe.open();
            if (failure)
                QTest::qWait(100);
        }
        QVERIFY2(!failure, server.readAllStandardError().constData());

        pulse::SourceCapture mic(pulse::Source::Microphone);
        QVERIFY(!mic.open());
        QCOMPARE(mic.sourceName(), QStringLiteral("eight.monitor"));
        QCOMPARE(mic.format().channels, 8);
        std::atomic<int> frames{0};
        const auto started = mic.start([&](const float *, qsizetype n) { frames += int(n); });
        // On failure, the message shows the failure's status number.
        QVERIFY2(!started, started ? qPrintable(QString::number(started->status)) : "");
        // Waits until the callback has delivered at least one frame.
        QTRY_VERIFY(frames > 0);
        mic.stop();
    }

    // One row closes the file normally. Another reads a copy taken before closing, as a crash
    // would leave it. The last cuts 5 bytes off that copy, so the final sample is torn.
    void cafFiles_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("cutBytes");
        QTest::newRow("closed") << true << 0;
        QTest::newRow("never closed") << false << 0;
        QTest::newRow("never closed, last block torn") << false << 5;
    }
    void cafFiles()
    {
        QFETCH(bool, closed);
        QFETCH(int, cutBytes);
        const QString path = QDir::temp().filePath(QStringLiteral("track.caf"));
        // 48 kHz stereo. Three blocks of 4800 frames make 14400 frames, with the loud block in the
        // middle.
        auto writer = CafWriter::create(path, 48000, 2);
        QVERIFY(writer.ok());
        const auto quiet = tone(4800, 2, 0.1f);
        const auto loud = tone(4800, 2, 0.25f);
        QVERIFY(writer.value()->write(quiet.data(), 4800));
        QVERIFY(writer.value()->write(loud.data(), 4800));
        QVERIFY(writer.value()->write(quiet.data(), 4800));
        QCOMPARE(writer.value()->framesWritten(), 14400);

        QString readable = path;
        if (!closed) {
            // What is on disk while recording is what a crash would leave.
            QFile::copy(path, QDir::temp().filePath(QStringLiteral("copy.caf")));
            readable = QDir::temp().filePath(QStringLiteral("copy.caf"));
            QFile f(readable);
            QVERIFY(f.resize(f.size() - cutBytes));
        }
        QVERIFY(writer.value()->close().ok());
        const auto peak = peakLevelDB(readable);
        QVERIFY(peak);
        // -12.04 dB is 20·log10(0.25), the loud block's peak. The torn row still reaches it
        // because the loud block is not at the end.
        QVERIFY2(std::fabs(*peak - -12.04f) < 0.05f, qPrintable(QString::number(*peak)));
        // The peak kept while writing is the one the file holds.
        QVERIFY(std::fabs(peakToDB(writer.value()->peak()) - *peak) < 0.01f);
        QFile::remove(QDir::temp().filePath(QStringLiteral("copy.caf")));
    }

    void peakOfSilenceAndNonsense()
    {
        const QString empty = QDir::temp().filePath(QStringLiteral("empty.caf"));
        QVERIFY(CafWriter::create(empty, 44100, 1).value()->close().ok());
        // An empty file reads back as -140 dB, the same floor that peakToDB gives for 0.
        QCOMPARE(peakLevelDB(empty), std::optional<float>(-140.0f));
        QCOMPARE(peakToDB(0.0f), -140.0f);

        const QString zeros = QDir::temp().filePath(QStringLiteral("zeros.caf"));
        {
            auto w = CafWriter::create(zeros, 44100, 1);
            const std::vector<float> z(44100, 0.0f);
            QVERIFY(w.value()->write(z.data(), 44100));
        } // closed by its owner going away
        QCOMPARE(peakLevelDB(zeros), std::optional<float>(-140.0f));

        // NaN and infinite samples are damage: neither the running peak nor a
        // read-back one counts them as a loud voice.
        const QString damaged = QDir::temp().filePath(QStringLiteral("damaged.caf"));
        {
            auto w = CafWriter::create(damaged, 44100, 1);
            // Three non-finite samples and a zero must leave the peak at the -140 floor, both in
            // the writer and when read back from the file.
            const float bad[4] = {std::nanf(""), INFINITY, -INFINITY, 0.0f};
            QVERIFY(w.value()->write(bad, 4));
            QCOMPARE(peakToDB(w.value()->peak()), -140.0f);
        }
        QCOMPARE(peakLevelDB(damaged), std::optional<float>(-140.0f));

        const QString text = QDir::temp().filePath(QStringLiteral("text.caf"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no audio file at all");
        f.close();
        // A text file and a missing file give no value at all, unlike silence, which gives -140.
        QCOMPARE(peakLevelDB(text), std::nullopt);
        QCOMPARE(peakLevelDB(QDir::temp().filePath(QStringLiteral("missing.caf"))), std::nullopt);
        // create fails when the folder does not exist.
        QVERIFY(!CafWriter::create(QDir::temp().filePath(QStringLiteral("no/such/folder.caf")), 48000, 2).ok());
    }
};

HARKLOG_TEST_MAIN(TestPulseCapture)
#include "test_pulse_capture.moc"
