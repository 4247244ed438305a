// The companion MCP server over 10,000 recordings: the median time of one
// list_recordings call, and of a full batch of such calls on one line (the
// recordings are listed once per line, not once per call).

#include "library/library.h"
#include "mcp_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

static QByteArray listCall(int id)
{
    const QJsonObject params{{"name", "list_recordings"}, {"arguments", QJsonObject{{"limit", 50}}}};
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}})
        .toJson(QJsonDocument::Compact);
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
        QDir().mkpath(r.folder());
        (void)Library::writeInfo(r);
    }

    mcp::Server server(Library::recordingsRoot());
    QByteArray batch = "[";
    for (int i = 0; i < mcp::Server::maxBatch; ++i)
        batch += (i ? "," : "") + listCall(i + 1);
    batch += ']';

    std::vector<double> oneMs, batchMs;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        if (!server.handleLine(listCall(1)))
            return 1;
        oneMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (!server.handleLine(batch))
            return 1;
        batchMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double one = median(oneMs), all = median(batchMs);
    std::printf("recordings: %d\n", count);
    std::printf("median: %.1f ms for one list_recordings call\n", one);
    std::printf("median: %.1f ms for a batch of %d calls (target < 2000 ms)\n", all, mcp::Server::maxBatch);
    // Listing once per call, a batch would cost as many single calls as it holds.
    std::printf("ratio: %.2f batch to %d single calls (target <= 0.2)\n", all / (one * mcp::Server::maxBatch),
                mcp::Server::maxBatch);
    return 0;
}
