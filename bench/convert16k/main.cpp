// Converts a 60-minute stereo 48 kHz file to 16 kHz mono float and compares the
// median time with the ffmpeg command line doing the same on the same file.
//   convert16k [runs] [file]   (without a file, one is made in the temporary folder)

#include "platform/audio/audio_decode.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static bool runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool made = false;
    if (file.isEmpty()) {
        file = QDir::tempPath() + QStringLiteral("/convert16k-60min-stereo-48k.wav");
        std::printf("making %s ...\n", qPrintable(file));
        // Two different tones and some noise, so that the channels are not equal.
        if (!runFfmpeg({"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=f=440:r=48000:d=3600", "-f", "lavfi", "-i", "anoisesrc=r=48000:d=3600:a=0.1",
                        "-filter_complex", "[0][1]join=inputs=2:channel_layout=stereo", "-c:a", "pcm_s16le", file})) {
            std::fprintf(stderr, "could not make the test file\n");
            return 1;
        }
        made = true;
    }

    std::vector<double> ours, theirs;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const audio::DecodedSamples decoded = audio::decodeSpeechSamples(file);
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (decoded.status != audio::DecodeStatus::Ok) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        count = decoded.samples.size();

        t.restart();
        if (!runFfmpeg({"-nostdin", "-v", "error", "-y", "-i", file, "-ac", "1", "-ar", "16000", "-f", "f32le",
                        QProcess::nullDevice()})) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        theirs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = median(ours), b = median(theirs);
    std::printf("file: %s\nsamples out: %lld (%.1f min at 16 kHz)\nruns: %d\n", qPrintable(file),
                static_cast<long long>(count), count / 16000.0 / 60.0, runs);
    std::printf("decodeSpeechSamples median: %.0f ms\n", a);
    std::printf("ffmpeg -ac 1 -ar 16000 -f f32le median: %.0f ms\n", b);
    std::printf("ratio (ours / ffmpeg): %.2f (target: at most 1.0)\n", a / b);
    if (made)
        QFile::remove(file);
    return 0;
}
