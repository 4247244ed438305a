// The companion MCP server over 10,000 recordings:
// - the median time of one list_recordings call, and of a batch of such calls
//   on one line (the recordings are listed once per line, not once per call);
// - the full-list batch: the real server, started as a client starts it, gets
//   one line of 50 list_recordings calls each asking for 10,000 recordings;
//   its time to answer, its peak memory and the answer's size.

#include "library/library.h"
#include "library/summary_names.h"
#include "mcp_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

static QByteArray listCall(int id, int limit)
{
    const QJsonObject params{{"name", "list_recordings"}, {"arguments", QJsonObject{{"limit", limit}}}};
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

static QByteArray batchOf(int limit)
{
    QByteArray batch = "[";
    for (int i = 0; i < mcp::Server::maxBatch; ++i)
        batch += (i ? "," : "") + listCall(i + 1, limit);
    return batch + ']';
}

// Peak resident memory of a running process, in MB (VmHWM).
static double peakMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

struct FullList {
    double seconds = -1;
    double peak = -1;
    qsizetype bytes = 0;
};

// One server process, one line, its answer read while the input stays open.
static FullList fullList(const QByteArray &line)
{
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(QUORVIX_MCP), {});
    if (!server.waitForStarted())
        return {};
    FullList out;
    QElapsedTimer t;
    t.start();
    server.write(line + '\n');
    while (!server.canReadLine()) {
        if (!server.waitForReadyRead(60000))
            return {};
    }
    out.bytes = server.readLine().size();
    out.seconds = t.nsecsElapsed() / 1e9;
    out.peak = peakMb(server.processId());
    server.closeWriteChannel();
    server.waitForFinished();
    return out;
}

int main(int argc, char *argv[])
{
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.path()));
    QCoreApplication app(argc, argv);

    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1750000000);
    for (int i = 0; i < count; ++i) {
        Recording r;
        r.date = base.addSecs(i * 600);
        r.id = Library::makeId(r.date);
        r.title = QStringLiteral("会議 %1").arg(i);
        r.duration = 1800;
        r.audioName = QStringLiteral("audio.m4a");
        r.attendees = QStringList{QStringLiteral("山田 太郎 <taro@example.com>")};
        r.tags = QStringList{QStringLiteral("営業"), QStringLiteral("見積")};
        QDir().mkpath(r.folder());
        (void)Library::writeInfo(r);
        // Most recordings have a transcript and a summary or two.
        if (i % 4 != 0)
            QFile(r.folder() + QStringLiteral("/transcript.txt")).open(QIODevice::WriteOnly);
        if (i % 3 != 0)
            QFile(r.folder() + u'/' + summaryFileName(QStringLiteral("議事録"))).open(QIODevice::WriteOnly);
    }

    mcp::Server server(Library::recordingsRoot());
    const QByteArray batch = batchOf(50);
    std::vector<double> oneMs, batchMs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        if (!server.handleLine(listCall(1, 50)))
            return 1;
        oneMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (!server.handleLine(batch))
            return 1;
        batchMs.push_back(t.nsecsElapsed() / 1e6);
    }

    const QByteArray fullBatch = batchOf(count);
    std::vector<double> fullSeconds, fullPeak;
    qsizetype fullBytes = 0;
    for (int round = 0; round < 3; ++round) {
        const FullList run = fullList(fullBatch);
        if (run.seconds < 0)
            return 1;
        fullSeconds.push_back(run.seconds);
        fullPeak.push_back(run.peak);
        fullBytes = run.bytes;
    }

    const double one = median(oneMs), all = median(batchMs);
    std::printf("recordings: %d\n", count);
    std::printf("median: %.1f ms for one list_recordings call\n", one);
    std::printf("median: %.1f ms for a batch of %d calls (target < 2000 ms)\n", all, mcp::Server::maxBatch);
    // Listing once per call, a batch would cost as many single calls as it holds.
    std::printf("ratio: %.2f batch to %d single calls (target <= 0.2)\n", all / (one * mcp::Server::maxBatch),
                mcp::Server::maxBatch);
    std::printf("full-list batch: %.2f s (target < 3 s)\n", median(fullSeconds));
    std::printf("full-list batch peak: %.0f MB (target < 200 MB)\n",
                *std::max_element(fullPeak.begin(), fullPeak.end()));
    std::printf("full-list batch answer: %.1f MB\n", fullBytes / 1e6);
    return 0;
}
