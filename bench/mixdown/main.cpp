// Mixes two 60-minute tracks into an .m4a, as filing a capture does, and times
// it against the ffmpeg tool's amix on the same files in the same run.
#include "platform/audio/audio_mix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

// Waits without a time limit and forwards the tool's errors. It succeeds only on a normal exit
// with code 0.
static bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Takes the vector by value and returns the upper middle. It needs at least one round.
static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both arguments are optional: minutes defaults to 60 and rounds to 3. atoi gives 0 for text
    // that is not a number.
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    const QString mic = dir.filePath(QStringLiteral("mic.caf")), system = dir.filePath(QStringLiteral("system.caf"));
    const QString seconds = QString::number(minutes * 60);
    // Float32 mono 48 kHz, as the recorder writes its tracks: speech-like noise bursts and a tone.
    if (!run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", mic, "synth",
                                     seconds, "pinknoise", "tremolo", "3", "80", "vol", "0.4"})
        || !run(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", system,
                                        "synth", seconds, "sine", "300-3000", "vol", "0.4"})) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }

    std::vector<double> ours, tool;
    for (int i = 0; i < rounds; ++i) {
        // Both outputs are removed before each round, so neither mixer starts with a file already
        // there.
        const QString a = dir.filePath(QStringLiteral("ours.m4a")), b = dir.filePath(QStringLiteral("tool.m4a"));
        QFile::remove(a);
        QFile::remove(b);
        QElapsedTimer t;
        t.start();
        if (!audio::mixToM4a({mic, system}, a)) {
            std::fprintf(stderr, "mix failed\n");
            return 1;
        }
        // elapsed() is in ms, so 12345 becomes 12.345 s.
        ours.push_back(t.elapsed() / 1000.0);
        t.restart();
        // normalize=0 makes amix sum the two inputs without scaling, and the output is encoded to
        // AAC.
        if (!run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", mic, "-i", system, "-filter_complex",
                                            "amix=inputs=2:normalize=0", "-c:a", "aac", b})) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        tool.push_back(t.elapsed() / 1000.0);
        std::printf("round %d: ours %.2f s, ffmpeg amix %.2f s\n", i + 1, ours.back(), tool.back());
        // Flushes each round at once, so progress shows even when stdout is a pipe.
        std::fflush(stdout);
    }
    const double o = median(ours), f = median(tool);
    // A ratio below 1 means mixToM4a beat ffmpeg. For example, 8 s against 10 s gives 0.800.
    std::printf("mixdown of two %d-minute tracks: median %.2f s; ffmpeg amix+aac median %.2f s; ratio %.3f (target <= 1.0)\n",
                minutes, o, f, o / f);
    return 0;
}
