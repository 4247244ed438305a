// Process CPU time per minute of audio played at 1.5x through our player
// (FFmpeg decoding, atempo, libpulse), next to the ffmpeg command doing the
// same on the same file, and their ratio. Run it inside scripts/test-env (or
// any session with a sound server): both really play, in real time.
//   playback_cpu [seconds of audio, default 90]
#include "platform/playback/audio_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 90;
    const double rate = 1.5;
    QTemporaryDir scratch;
    const QString wav = scratch.filePath(QStringLiteral("meeting.wav"));
    const QString m4a = scratch.filePath(QStringLiteral("audio.m4a"));
    // Speech-like sound (a wandering tone over noise) encoded as recordings are: AAC in .m4a.
    if (!run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", wav, "synth", QString::number(seconds), "sine",
                                     "200-2000", "pinknoise", "mix", "vol", "0.3"}) ||
        !run(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a",
                                        "128k", m4a})) {
        std::fprintf(stderr, "could not make the test file (sox, ffmpeg)\n");
        return 1;
    }
    const double minutes = seconds / 60.0;

    auto player = harklog::playback::openFile(m4a);
    if (!player) {
        std::fprintf(stderr, "the player cannot open the file\n");
        return 1;
    }
    const double before = cpuSeconds(RUSAGE_SELF);
    player->setRate(float(rate));
    if (!player->play()) {
        std::fprintf(stderr, "the player cannot start\n");
        return 1;
    }
    QThread::msleep(200);
    while (player->isPlaying())
        QThread::msleep(100);
    const double ours = (cpuSeconds(RUSAGE_SELF) - before) / minutes;
    player.reset();

    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    if (!run(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-i", m4a, "-af",
                                        QStringLiteral("atempo=%1").arg(rate), "-f", "pulse", "default"})) {
        std::fprintf(stderr, "ffmpeg could not play to the sound server\n");
        return 1;
    }
    const double theirs = (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / minutes;

    std::printf("ours: %.3f s CPU per minute of audio at %.1fx\n", ours, rate);
    std::printf("ffmpeg: %.3f s CPU per minute of audio at %.1fx\n", theirs, rate);
    std::printf("ratio: %.2f (target <= 1.2)\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
