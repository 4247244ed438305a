// The recorder and the computer's own sound against the private sound server of
// scripts/test-env: "speaker" is the default output, and what is played into
// "micsink" reaches the default source "mic".
#include "capture/capture_strings.h"
#include "capture/meeting_recorder.h"
#include "capture/system_audio_tap.h"
#include "library/capture_folder.h"
#include "platform/audio/caf_writer.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include "test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <cmath>

using namespace harklog;

class TestMeetingRecorder : public QObject {
    Q_OBJECT

    QString m_tone;     // 440 Hz, amplitude 0.5 (-6 dBFS), 2.5 s
    QString m_micTone;  // 1 kHz, amplitude 0.25 (-12 dBFS), 2.5 s

    // Plays `file` into `sink` and waits for it to drain (paplay returns after the drain).
    static void play(const QString &file, const QString &sink = QString())
    {
        QStringList args{QStringLiteral("--latency-msec=20")};
        if (!sink.isEmpty())
            args << QStringLiteral("-d") << sink;
        args << file;
        QProcess p;
        p.start(QStringLiteral("paplay"), args);
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 15000);
        QCOMPARE(p.exitCode(), 0);
    }

    static std::optional<float> peak(const QString &folder, const QString &name)
    {
        return peakLevelDB(QDir(folder).filePath(name));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        if (!test::haveTool(QStringLiteral("sox")) || !test::haveTool(QStringLiteral("paplay")))
            QSKIP("needs sox and paplay");
        m_tone = QDir::temp().filePath(QStringLiteral("tone.wav"));
        m_micTone = QDir::temp().filePath(QStringLiteral("mictone.wav"));
        QCOMPARE(test::run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", "-b", "16", m_tone, "synth", "2.5",
                                                    "sine", "440", "vol", "0.5"}),
                 0);
        QCOMPARE(test::run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", "-b", "16", m_micTone, "synth",
                                                    "2.5", "sine", "1000", "vol", "0.25"}),
                 0);
    }

    void recordsBothTracks()
    {
        MeetingRecorder recorder;
        float loudest = 0;
        connect(&recorder, &MeetingRecorder::micLevelChanged, this,
                [&] { loudest = std::max(loudest, recorder.micLevel()); });
        QSignalSpy ticks(&recorder, &MeetingRecorder::elapsedChanged);
        recorder.setMemo(QStringLiteral("old memo"));
        recorder.start();
        QVERIFY2(recorder.recording(), qPrintable(recorder.message()));
        QCOMPARE(recorder.message(), QString());
        QCOMPARE(recorder.memo(), QString());
        const QString folder = recorder.folder();

        // The capture folder: "meeting-" and an upper-case UUID in the captures
        // folder, private, locked while it records, with its start time.
        const QFileInfo info(folder);
        QCOMPARE(info.absolutePath(), paths::capturesRoot());
        QVERIFY(QRegularExpression(QStringLiteral("^meeting-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(info.fileName())
                    .hasMatch());
        QCOMPARE(int(info.permissions() & 0x0077), 0); // no group or other bits
        QCOMPARE(info.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!capturefolder::claim(folder));
        QCOMPARE(capturefolder::readStarted(folder).value_or(QDateTime()).toMSecsSinceEpoch() / 10,
                 recorder.started().toMSecsSinceEpoch() / 10);
        QCOMPARE(capturefolder::list(), QStringList{folder});

        // The memo follows into the folder a moment after it is typed.
        recorder.setMemo(QStringLiteral("決定"));
        recorder.setMemo(QStringLiteral("決定事項：来週"));
        QTRY_COMPARE(capturefolder::readMemo(folder), QStringLiteral("決定事項：来週"));

        // A second start changes nothing.
        recorder.start();
        QCOMPARE(recorder.folder(), folder);

        QTest::qWait(500);
        QProcess micFeed;
        micFeed.start(QStringLiteral("paplay"), {"--latency-msec=20", "-d", "micsink", m_micTone});
        play(m_tone);
        QTRY_VERIFY_WITH_TIMEOUT(micFeed.state() == QProcess::NotRunning, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() > 5.2, 10000);
        QVERIFY(ticks.count() >= 8); // every 0.5 s

        const auto stopped = recorder.stop();
        QCOMPARE(stopped, std::optional<QString>(folder));
        QVERIFY(!recorder.recording());
        QCOMPARE(recorder.micLevel(), 0.0f);
        QVERIFY(!recorder.systemSilent());
        QVERIFY2(loudest > 0.7f, qPrintable(QString::number(loudest))); // -12 dBFS sine: about 0.77

        // Each track holds its own sound at its own level.
        const auto sys = peak(folder, QStringLiteral("system.caf"));
        const auto mic = peak(folder, QStringLiteral("mic.caf"));
        QVERIFY(sys && mic);
        QVERIFY2(std::fabs(*sys - -6.02f) < 1.0f, qPrintable(QString::number(*sys)));
        QVERIFY2(std::fabs(*mic - -12.04f) < 1.0f, qPrintable(QString::number(*mic)));
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{QStringLiteral("capture.json"), QStringLiteral("memo.txt"), QStringLiteral("mic.caf"),
                              QStringLiteral("system.caf")}));

        // Stopping again gives nothing; the folder stays, still held while it
        // waits to be filed.
        QCOMPARE(recorder.stop(), std::nullopt);
        QVERIFY(QFileInfo::exists(folder));
        QVERIFY(!capturefolder::claim(folder));

        // The next recording gets a new folder and lets the old one go.
        recorder.start();
        QVERIFY(recorder.recording());
        QVERIFY(recorder.folder() != folder);
        QVERIFY(capturefolder::claim(folder));
        const auto second = recorder.stop();
        QVERIFY(second);
        capturefolder::remove(folder);
        capturefolder::remove(*second);
    }

    void meterReadsZeroAfterStop()
    {
        MeetingRecorder recorder;
        QList<float> afterStop;
        bool stopped = false;
        connect(&recorder, &MeetingRecorder::micLevelChanged, this, [&] {
            if (stopped)
                afterStop.append(recorder.micLevel());
        });
        recorder.start();
        QVERIFY2(recorder.recording(), qPrintable(recorder.message()));
        QProcess micFeed;
        micFeed.start(QStringLiteral("paplay"), {"--latency-msec=20", "-d", "micsink", m_micTone});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.micLevel() > 0.5f, 10000);
        // Levels the capture thread queues while the window is busy arrive after the stop.
        QThread::msleep(400);
        stopped = true;
        const auto folder = recorder.stop();
        QTest::qWait(300);
        QCOMPARE(recorder.micLevel(), 0.0f);
        QVERIFY2(afterStop.isEmpty() || afterStop == QList<float>{0.0f},
                 qPrintable(QString::number(afterStop.value(afterStop.size() - 1))));
        micFeed.waitForFinished();
        capturefolder::remove(*folder);
    }

    void discardRemovesTheFolder()
    {
        MeetingRecorder recorder;
        recorder.start();
        QVERIFY2(recorder.recording(), qPrintable(recorder.message()));
        recorder.setMemo(QStringLiteral("捨てる"));
        QTest::qWait(700);
        const QString folder = recorder.folder();
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/mic.caf")));
        QSignalSpy changes(&recorder, &MeetingRecorder::recordingChanged);
        recorder.discard();
        QVERIFY(!recorder.recording());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!capturefolder::list().contains(folder));
        // The memo's pending write does not bring it back.
        QTest::qWait(MeetingRecorder::memoDelayMs + 300);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void silentOtherSide()
    {
        MeetingRecorder recorder;
        recorder.start();
        QVERIFY2(recorder.recording(), qPrintable(recorder.message()));
        play(m_micTone, QStringLiteral("micsink")); // only the microphone hears something
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() > 5.2, 10000);
        const auto folder = recorder.stop();
        QVERIFY(folder);
        QVERIFY(recorder.systemSilent());
        QCOMPARE(peak(*folder, QStringLiteral("system.caf")), std::optional<float>(-140.0f));
        QVERIFY(*peak(*folder, QStringLiteral("mic.caf")) > -13.0f);

        // A short recording is never called silent. With screen pictures asked
        // for where the screen cannot be read (no X11 here), the sound is recorded
        // alone and the message says so.
        Preferences::instance().setValue(prefs::captureScreen, true);
        recorder.start();
        Preferences::instance().setValue(prefs::captureScreen, false);
        QVERIFY(recorder.recording());
        QCOMPARE(recorder.message(), strings::capture::screenNotPermitted);
        QTest::qWait(1200);
        const auto shortFolder = recorder.stop();
        QVERIFY(!recorder.systemSilent());
        QVERIFY(!QFileInfo::exists(QDir(*shortFolder).filePath(QStringLiteral("slides"))));
    }

    void destroyingWhileRecordingClosesFiles()
    {
        QString folder;
        {
            MeetingRecorder recorder;
            recorder.start();
            QVERIFY(recorder.recording());
            folder = recorder.folder();
            play(m_tone);
        }
        // Both files are complete and readable, with the tone in the system track.
        const auto sys = peak(folder, QStringLiteral("system.caf"));
        QVERIFY(sys && *sys > -7.0f);
        QVERIFY(peak(folder, QStringLiteral("mic.caf")));
    }

    void hungServerIsBounded()
    {
        // A server that takes the connection and never answers.
        QLocalServer hung;
        hung.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(hung.listen(QDir::temp().filePath(QStringLiteral("hung-pulse"))));
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(hung.fullServerName()));

        const QStringList before = capturefolder::list();
        QElapsedTimer clock;
        clock.start();
        MeetingRecorder recorder;
        recorder.start();
        QVERIFY(!recorder.recording());
        QVERIFY2(recorder.message().startsWith(strings::capture::micUnavailable(QString())), qPrintable(recorder.message()));
        QCOMPARE(capturefolder::list(), before); // a microphone that cannot start leaves no folder

        SystemAudioTap tap;
        const QString path = QDir::temp().filePath(QStringLiteral("hung-system.caf"));
        const auto started = tap.start(path);
        QVERIFY(!started.ok());
        QCOMPARE(started.error().domain, QStringLiteral("tap"));
        QCOMPARE(started.error().code, 1);
        QVERIFY2(started.error().message.startsWith(QStringLiteral("タップを作れません（")),
                 qPrintable(started.error().message));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        qputenv("PULSE_SERVER", saved);
    }

    void unusableCapturesFolderIsReported()
    {
        // A file where the captures folder should be.
        const QString root = paths::capturesRoot();
        const QString saved = root + QStringLiteral(".saved");
        QVERIFY(QDir().rename(root, saved));
        QFile blocker(root);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MeetingRecorder recorder;
        recorder.start();
        QVERIFY(!recorder.recording());
        QVERIFY2(recorder.message().startsWith(strings::capture::micFileFailed(QString())), qPrintable(recorder.message()));
        QVERIFY(QFile::remove(root));
        QVERIFY(QDir().rename(saved, root));
    }

    void tapFileFailureLeavesNothing()
    {
        SystemAudioTap tap;
        const QString path = QDir::temp().filePath(QStringLiteral("no-such-folder/system.caf"));
        QVERIFY(!tap.start(path).ok());
        QVERIFY(!tap.isRunning());
        tap.stop();
        tap.stop();

        // A tap started and stopped twice records the default output's monitor.
        SystemAudioTap running;
        const QString ok = QDir::temp().filePath(QStringLiteral("tap.caf"));
        QVERIFY(running.start(ok).ok());
        QCOMPARE(running.sourceName(), QStringLiteral("speaker.monitor"));
        running.stop();
        running.stop();
        QVERIFY(peakLevelDB(ok));
    }
};

HARKLOG_TEST_MAIN(TestMeetingRecorder)
#include "test_meeting_recorder.moc"
