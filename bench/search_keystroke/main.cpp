// Searching a large library as the user types: 10,000 recordings, each with a
// memo and a 5 KB transcript. Prints the median time to recompute the sidebar's
// sections for one more typed character of a text found only in transcripts,
// the first keystroke of a session next to a plain loop reading the same
// memos and transcripts, and the resident memory after searching.

#include "library/library.h"
#include "ui/library/sidebar_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace harklog;

// Sorts its own copy, so the caller's vector keeps its order; with an even count it takes the
// upper of the two middle values, e.g. four samples give index 2.
static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads the VmRSS line of /proc/self/status, which the kernel gives in kB, and divides by 1024 for
// MB; it returns 0 when no such line is found.
static double residentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

int main(int argc, char *argv[])
{
    QTemporaryDir sandbox;
    // Set before the application object exists, so Qt's standard paths, which read XDG_DATA_HOME
    // on Linux, point into the temporary directory, and the library is removed with it on exit.
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.path()));
    QCoreApplication app(argc, argv);

    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QDateTime base = QDateTime::currentDateTime().addDays(-400);
    qint64 textBytes = 0;
    for (int i = 0; i < count; ++i) {
        Recording r;
        // Recordings are 3,000 seconds apart, so 10,000 of them span about 347 days, all before
        // now.
        r.date = base.addSecs(qint64(i) * 3000);
        r.id = Library::makeId(r.date);
        r.title = QStringLiteral("会議 %1").arg(i);
        r.duration = 1800;
        r.audioName = QStringLiteral("audio.m4a");
        r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        r.tags = QStringList{QStringLiteral("定例"), QStringLiteral("企画")};
        if (i % 3 == 0)
            r.group = QStringLiteral("営業");
        QDir().mkpath(r.folder());
        (void)Library::writeInfo(r);
        QFile memo(r.filePath(QStringLiteral("memo.txt")));
        memo.open(QIODevice::WriteOnly);
        memo.write(QStringLiteral("メモ %1：次回の予定を決める。Budget review.\n").arg(i).toUtf8());
        // The sum of memo and transcript bytes is checked against what the plain read loop reads
        // back.
        textBytes += memo.size();
        // About 5 KB: Japanese and English turns; the searched phrase sits near the end.
        QByteArray transcript;
        int turn = 0;
        // Turns are added until the text reaches 4,900 bytes; the searched phrase is only in the
        // final line, never in a memo.
        while (transcript.size() < 4900) {
            transcript += QStringLiteral("[%1:%2] 自分：来週の打ち合わせについて話します。Let us check item %3.\n")
                              .arg(turn / 60, 2, 10, QChar(u'0'))
                              .arg(turn % 60, 2, 10, QChar(u'0'))
                              .arg(i + turn)
                              .toUtf8();
            ++turn;
        }
        transcript += "[59:59] 相手：進捗の確認をお願いします\n";
        QFile t(r.filePath(QStringLiteral("transcript.txt")));
        t.open(QIODevice::WriteOnly);
        t.write(transcript);
        textBytes += transcript.size();
    }
    Library library;
    // The library is opened after every folder is written, so its listing must include each one.
    if (library.items().size() != count) {
        std::fprintf(stderr, "expected %d recordings, listed %lld\n", count, qlonglong(library.items().size()));
        return 1;
    }

    const QString phrase = QStringLiteral("進捗の確認を");
    const int rounds = 5;

    // The floor: a plain loop reading the same memos and transcripts.
    std::vector<double> plainMs;
    // One extra round is run and its time dropped.
    for (int round = 0; round < rounds + 1; ++round) {
        QElapsedTimer t;
        t.start();
        qint64 bytes = 0;
        for (const Recording &r : library.items()) {
            for (const QString &name : {QStringLiteral("memo.txt"), QStringLiteral("transcript.txt")}) {
                QFile f(r.filePath(name));
                if (f.open(QIODevice::ReadOnly))
                    bytes += f.readAll().size();
            }
        }
        if (round > 0) // the first round only fills the page cache
            plainMs.push_back(t.nsecsElapsed() / 1e6);
        // A short read means the floor is not comparable, so the run fails silently.
        if (bytes != textBytes)
            return 1;
    }

    std::vector<double> firstMs, keyMs;
    for (int round = 0; round < rounds; ++round) {
        // A new model each round, so the first keystroke is timed as at the start of a session.
        SidebarModel model(library);
        QElapsedTimer t;
        t.start();
        model.setQuery(phrase.left(1));
        firstMs.push_back(t.nsecsElapsed() / 1e6);
        // Every transcript holds the phrase, so each query must keep all recordings.
        if (model.filteredCount() != count) {
            std::fprintf(stderr, "first keystroke found %lld\n", qlonglong(model.filteredCount()));
            return 1;
        }
        // The phrase has six characters, so each repeat times five keystrokes (two to six
        // characters), 20 a round and 100 in all; going back to one character lets the next repeat
        // type them again.
        for (int repeat = 0; repeat < 4; ++repeat) {
            for (int n = 2; n <= phrase.size(); ++n) {
                t.restart();
                model.setQuery(phrase.left(n));
                keyMs.push_back(t.nsecsElapsed() / 1e6);
                if (model.filteredCount() != count)
                    return 1;
            }
            model.setQuery(phrase.left(1));
        }
    }
    const double rss = residentMB();

    const double first = median(firstMs);
    const double plain = median(plainMs);
    std::printf("library: %d recordings, %.1f MB of memos and transcripts\n", count, textBytes / 1e6);
    std::printf("median: %.1f ms per keystroke (target < 16 ms)\n", median(keyMs));
    std::printf("first: %.1f ms (plain read loop %.1f ms)\n", first, plain);
    // How many times the plain read of all memos and transcripts the first keystroke costs.
    std::printf("ratio: %.2f (target <= 3)\n", first / plain);
    std::printf("rss: %.0f MB (target < 250 MB)\n", rss);
    return 0;
}
