// Start-up with a large library: the median time of Library::reload over
// 10,000 recordings, next to a plain loop that only reads the same
// "info.json" files (the I/O floor), and their ratio.

#include "library/library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int main(int argc, char *argv[])
{
    QTemporaryDir sandbox;
    // Set before QCoreApplication and before any Library call, so anything reading XDG_DATA_HOME
    // during them sees the sandbox.
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.path()));
    QCoreApplication app(argc, argv);

    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString root = Library::recordingsRoot();
    // A fixed base makes the ids the same from run to run. Recordings lie 600 s apart.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1750000000);
    for (int i = 0; i < count; ++i) {
        Recording r;
        r.date = base.addSecs(i * 600);
        r.id = Library::makeId(r.date);
        r.title = QStringLiteral("会議 %1").arg(i);
        r.duration = 1800.5 + i;
        r.audioName = QStringLiteral("audio.m4a");
        r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        r.attendees = QStringList{QStringLiteral("山田 太郎 <taro@example.com>")};
        r.tags = QStringList{QStringLiteral("定例"), QStringLiteral("企画")};
        // The folder must exist before writeInfo and the extra files go into it.
        QDir().mkpath(r.folder());
        (void)Library::writeInfo(r);
        QFile memo(r.filePath(QStringLiteral("memo.txt")));
        memo.open(QIODevice::WriteOnly);
        memo.write("メモ\n");
        QFile transcript(r.filePath(QStringLiteral("transcript.txt")));
        transcript.open(QIODevice::WriteOnly);
        // Two hundred transcript lines, so each folder holds more than info.json.
        transcript.write(QByteArray("[00:01] 自分：こんにちは\n").repeated(200));
    }

    Library library;
    // The library is built after the files are written. A count mismatch means the listing itself
    // is wrong, so the timing would mean nothing.
    if (library.items().size() != count) {
        std::fprintf(stderr, "expected %d recordings, listed %lld\n", count, qlonglong(library.items().size()));
        return 1;
    }

    // Nine rounds, so the median is the fifth value after sorting.
    const int rounds = 9;
    std::vector<double> reloadMs, floorMs;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        library.reload();
        reloadMs.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        qint64 bytes = 0;
        // The floor lists the same root without sorting, takes hidden entries too, and only reads
        // each info.json without parsing it.
        const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        for (const QString &entry : entries) {
            QFile f(root + u'/' + entry + QStringLiteral("/info.json"));
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll().size();
        }
        floorMs.push_back(t.nsecsElapsed() / 1e6);
        // Zero bytes means no info.json was read, so the floor would be meaningless.
        if (bytes == 0)
            return 1;
    }

    const double reload = median(reloadMs);
    const double floor = median(floorMs);
    std::printf("recordings: %d\n", count);
    std::printf("Library::reload median: %.2f ms\n", reload);
    std::printf("read info.json only median: %.2f ms\n", floor);
    // For example, 120 ms reload over 50 ms floor gives 2.40.
    std::printf("ratio: %.2f (target at most 3)\n", reload / floor);
    return 0;
}
