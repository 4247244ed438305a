// Converts a 60-minute stereo 48 kHz file to 16 kHz mono float and compares the
// median time with the ffmpeg command line doing the same on the same file.
// Then reads an 11-hour FLAC of silence in the windows a transcription takes
// and reports the memory the audio took at its peak.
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

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
static long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak resident size afresh from the present one.
static void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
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

    // First, while the process is still small: 11 hours in windows.
    const QString eleven = QDir::tempPath() + QStringLiteral("/convert16k-11h-silence.flac");
    std::printf("making %s ...\n", qPrintable(eleven));
    if (!runFfmpeg({"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "39600",
                    "-c:a", "flac", eleven})) {
        std::fprintf(stderr, "could not make the 11-hour file\n");
        return 1;
    }
    {
        const long before = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        audio::SpeechWindows windows;
        QList<float> window;
        qsizetype start = 0, total = 0;
        if (windows.open(eleven) != audio::DecodeStatus::Ok) {
            std::fprintf(stderr, "could not open the 11-hour file\n");
            return 1;
        }
        while (windows.next(window, start))
            total = start + window.size();
        if (windows.status() != audio::DecodeStatus::Ok) {
            std::fprintf(stderr, "the 11-hour file failed to decode\n");
            return 1;
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        const long peak = statusKb("VmHWM:");
        std::printf("11 h FLAC in windows: %.1f h of samples in %.1f s\n", total / 16000.0 / 3600.0, seconds);
        std::printf("audio memory peak: %.0f MB (target < 300 MB)\n", (peak - before) / 1024.0);
        QFile::remove(eleven);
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
