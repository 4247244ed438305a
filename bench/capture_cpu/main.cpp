// CPU time of recording both tracks (microphone and the computer's own sound)
// from the sound server for a while, per recorded minute. Run it inside
// scripts/test-env (or any session with a sound server); sound is played into
// both while it records. Usage: capture_cpu [seconds, default 60]
#include "capture/meeting_recorder.h"
#include "platform/audio/caf_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

static double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    QTemporaryDir scratch;
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));

    // Sound on both sides for the whole run (sox makes it; paplay plays it).
    const QString tone = scratch.filePath(QStringLiteral("tone.wav"));
    QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", tone, "synth", QString::number(seconds + 5),
                                               "sine", "440", "vol", "0.3"});
    QProcess speaker, mic;
    speaker.start(QStringLiteral("paplay"), {tone});
    mic.start(QStringLiteral("paplay"), {"-d", "micsink", tone});

    harklog::MeetingRecorder recorder;
    const double before = cpuSeconds();
    recorder.start();
    if (!recorder.recording()) {
        std::fprintf(stderr, "could not record: %s\n", recorder.message().toUtf8().constData());
        return 1;
    }
    QTimer::singleShot(seconds * 1000, &app, [&] {
        const auto folder = recorder.stop();
        const double used = cpuSeconds() - before;
        speaker.kill();
        mic.kill();
        speaker.waitForFinished();
        mic.waitForFinished();
        const qint64 micBytes = QFileInfo(QDir(*folder).filePath("mic.caf")).size();
        const qint64 sysBytes = QFileInfo(QDir(*folder).filePath("system.caf")).size();
        std::printf("recorded %d s, both tracks (mic.caf %lld bytes, system.caf %lld bytes)%s\n", seconds,
                    static_cast<long long>(micBytes), static_cast<long long>(sysBytes),
                    recorder.message().isEmpty() ? "" : " with a message");
        std::printf("process CPU: %.3f s, %.3f s per recorded minute (%.2f%% of one core)\n", used,
                    used * 60.0 / seconds, used * 100.0 / seconds);
        app.quit();
    });
    return app.exec();
}
