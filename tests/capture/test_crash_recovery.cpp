// A recording whose program is killed is filed at the next start, with its
// memo, against the private sound server of scripts/test-env.
#include "capture/meeting_recorder.h"
#include "library/capture_folder.h"
#include "library/capture_recovery.h"
#include "library/library.h"

#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <csignal>

using namespace harklog;

class TestCrashRecovery : public QObject {
    Q_OBJECT
private slots:
    // Both tests need the private sound server. The first also makes and plays a tone, so sox and
    // paplay are checked up front.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the sound server of scripts/test-env");
        if (!test::haveTool(QStringLiteral("sox")) || !test::haveTool(QStringLiteral("paplay")))
            QSKIP("needs sox and paplay");
    }

    void killedRecordingIsFiledAtNextStart()
    {
        const QString tone = QDir::temp().filePath(QStringLiteral("voice.wav"));
        // A 2 s, 48 kHz mono 16-bit 300 Hz sine at volume 0.3, later played into the microphone
        // sink so the killed recording holds real sound.
        QCOMPARE(test::run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "1", "-b", "16", tone, "synth", "2",
                                                    "sine", "300", "vol", "0.3"}),
                 0);
        const QString memo = QStringLiteral("決定事項：来週までに見積もりを出す");

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child gets the memo as its argument and must print "started " followed by the
        // capture folder. mid(8) strips that eight-character prefix.
        child.start(QStringLiteral(HARKLOG_RECORDING_CHILD), {memo});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(15000));
        // The clock starts once the child reports it is recording, so the filed duration can be
        // compared with the real time recorded.
        QElapsedTimer recorded;
        recorded.start();
        const QByteArray line = child.readLine().trimmed();
        QVERIFY2(line.startsWith("started "), line.constData());
        const QString folder = QString::fromUtf8(line.mid(8));

        // Someone speaks; the memo is typed and reaches the folder.
        QProcess voice;
        voice.start(QStringLiteral("paplay"), {"--latency-msec=20", "-d", "micsink", tone});
        QTRY_COMPARE_WITH_TIMEOUT(capturefolder::readMemo(folder), memo, 10000);

        Library library;
        CaptureRecovery recovery(library);
        // While its program lives, the capture is not touched.
        QVERIFY(QCoro::waitFor(recovery.recoverOrphans()).isEmpty());
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/mic.caf")));

        // More than 4 s is recorded before the kill. SIGKILL allows no cleanup, so the folder is
        // left as a real crash would leave it.
        QTRY_VERIFY_WITH_TIMEOUT(recorded.elapsed() > 4000, 10000);
        ::kill(pid_t(child.processId()), SIGKILL);
        // Measured at the moment of the kill; the filed duration must lie within 1 s of it.
        const double seconds = recorded.elapsed() / 1000.0;
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        voice.waitForFinished();

        // The next start files it.
        const QStringList ids = QCoro::waitFor(recovery.recoverOrphans());
        // Exactly one recording is filed, under the returned id. It keeps the memo, gets a title
        // starting with "会議 " and keeps the mic track. The capture folder is then gone.
        QCOMPARE(ids.size(), 1);
        QCOMPARE(library.items().size(), 1);
        const Recording filed = library.items().first();
        QCOMPARE(filed.id, ids.first());
        QCOMPARE(filed.memoText(), std::optional<QString>(memo));
        QVERIFY(filed.title.startsWith(QStringLiteral("会議 ")));
        QVERIFY2(std::abs(filed.duration - seconds) < 1.0,
                 qPrintable(QStringLiteral("%1 s filed of %2 s recorded").arg(filed.duration).arg(seconds)));
        QVERIFY(QFileInfo::exists(filed.filePath(QStringLiteral("mic.caf"))));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(capturefolder::list().isEmpty());
    }

    // On a normal stop, the returned folder is filed through saveCapture, which must remove it and
    // leave no capture folder behind.
    void normalStopLeavesNoCaptureFolder()
    {
        MeetingRecorder recorder;
        recorder.start();
        QVERIFY2(recorder.recording(), qPrintable(recorder.message()));
        recorder.setMemo(QStringLiteral("メモ"));
        QTest::qWait(1500);
        const auto folder = recorder.stop();
        QVERIFY(folder);
        Library library;
        const auto record = QCoro::waitFor(
            library.saveCapture(*folder, meetingTitle(recorder.started()), recorder.started(), recorder.memo()));
        QVERIFY2(record, qPrintable(library.message()));
        QCOMPARE(record->memoText(), std::optional<QString>(QStringLiteral("メモ")));
        QVERIFY(!QFileInfo::exists(*folder));
        QVERIFY(capturefolder::list().isEmpty());
    }
};

HARKLOG_TEST_MAIN(TestCrashRecovery)
#include "test_crash_recovery.moc"
