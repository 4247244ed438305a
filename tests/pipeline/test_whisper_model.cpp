/*
 * Exercises finding an installed speech model and downloading one over HTTPS from a local test
 * server. Each test writes files under the models folder or the hand-placed folder, and cleanup
 * wipes both after every test function. Downloads are started with start() and watched by polling
 * isDownloading() while the event loop spins. Then error(), progress(), installed() and the folder
 * listing are compared. Zero-filled files made with resize give model-sized bodies without writing
 * their content.
 */
#include "pipeline/speech_strings.h"
#include "pipeline/whisper_model.h"

#include "platform/http/http.h"
#include "platform/paths.h"

#include "https_server.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace harklog;
using test::HttpsServer;

namespace {

// QVERIFY returns early from this void helper when the file cannot be opened, recording the
// failure for the running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file of `size` bytes, zeros but for its start: the ggml magic number of
// a model file when `model` is true.
QString sparseFile(const QString &name, qint64 size, bool model = false)
{
    // resize extends the new file with zeros to the full size. On any failure an empty path is
    // returned, which callers reject with QVERIFY.
    const QString path = QDir::tempPath() + u'/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return {};
    // Sizes below four bytes stay all zeros even when a model is asked for.
    if (model && size >= 4 && f.write("lmgg", 4) != 4)
        return {};
    return path;
}

QString installedPath()
{
    return paths::modelsRoot() + QStringLiteral("/ggml-large-v3-turbo.bin");
}

QString handPath(const QString &name)
{
    return paths::home() + QStringLiteral("/whisper-models/") + name;
}

// Hidden entries are listed too, so a leftover temporary file of any name would show up in
// comparisons.
QStringList modelsFolderEntries()
{
    return QDir(paths::modelsRoot()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// False both when the file cannot be opened and when its content differs.
bool holds(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

} // namespace

class TestWhisperModel : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void lookupOrder_data();
    void lookupOrder();
    void downloadInstallsOverTheOldModel();
    void rejectedDownloads_data();
    void rejectedDownloads();
    void transportFailure();
    void transferCutShort();
    void cancelAndSupersededDownload();
};

// Runs after each test function, so every test and row begins with no models on disk.
void TestWhisperModel::cleanup()
{
    QDir(paths::modelsRoot()).removeRecursively();
    QDir(paths::home() + QStringLiteral("/whisper-models")).removeRecursively();
}

// Keys name where a file goes: "installed" is the downloader's target, and hand:<name> is a file
// in the hand-placed folder. The rows show the installed file wins over any hand-placed one, and
// among hand-placed files large-v3-turbo comes before small and large-v3 before medium. Other
// names, such as ggml-tiny.bin, are never found.
void TestWhisperModel::lookupOrder_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("small only") << QStringList{"hand:ggml-small.bin"} << "hand:ggml-small.bin";
    QTest::newRow("large-v3 before medium") << QStringList{"hand:ggml-medium.bin", "hand:ggml-large-v3.bin"}
                                            << "hand:ggml-large-v3.bin";
    QTest::newRow("turbo by hand first") << QStringList{"hand:ggml-small.bin", "hand:ggml-large-v3-turbo.bin"}
                                         << "hand:ggml-large-v3-turbo.bin";
    QTest::newRow("installed wins") << QStringList{"hand:ggml-large-v3-turbo.bin", "installed"} << "installed";
    QTest::newRow("other names ignored") << QStringList{"hand:ggml-tiny.bin"} << QString();
}

void TestWhisperModel::lookupOrder()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    const auto resolve = [](const QString &key) {
        // mid(5) strips the five characters of the "hand:" prefix.
        return key == u"installed" ? installedPath() : handPath(key.mid(5));
    };
    for (const QString &key : present)
        writeFile(resolve(key), "x");
    const std::optional<QString> found = whisperModelPath();
    if (expected.isEmpty()) {
        QVERIFY(!found);
    } else {
        QVERIFY(found);
        QCOMPARE(*found, resolve(expected));
    }
    // Port 1 is never contacted because start() is not called; a fresh downloader only reports
    // whether a model is found, with no progress or error.
    WhisperModelDownloader downloader(QUrl(QStringLiteral("https://127.0.0.1:1/")));
    QCOMPARE(downloader.installed(), !expected.isEmpty());
    QVERIFY(!downloader.progress());
    QVERIFY(!downloader.error());
}

void TestWhisperModel::downloadInstallsOverTheOldModel()
{
    // One byte above the minimum; a rejected row shows a body of exactly minimumModelBytes is
    // refused.
    const qint64 size = minimumModelBytes + 1;
    const QString body = sparseFile(QStringLiteral("model.bin"), size, true);
    QVERIFY(!body.isEmpty());
    writeFile(installedPath(), "old model");
    // A hand-placed model is added too, to show the freshly installed file is still the one found
    // afterwards.
    writeFile(handPath(QStringLiteral("ggml-small.bin")), "x");

    HttpsServer server;
    QVERIFY(server.start());
    server.setHandler([&](const HttpsServer::Request &) {
        HttpsServer::Reply reply;
        reply.bodyFile = body;
        reply.headers = {{"Content-Type", "application/octet-stream"}};
        return reply;
    });

    WhisperModelDownloader downloader(server.url(QStringLiteral("/ggml-large-v3-turbo.bin")));
    QList<double> seen;
    bool offMain = false;
    bool oldKept = true;
    // Each progress report is checked to arrive on the main thread and, while downloading, to
    // leave the old model's content untouched, so the new file must be written elsewhere until it
    // is complete.
    connect(&downloader, &WhisperModelDownloader::progressChanged, this, [&] {
        offMain = offMain || QThread::currentThread() != qApp->thread();
        if (const auto p = downloader.progress()) {
            seen << *p;
            if (downloader.isDownloading())
                oldKept = oldKept && holds(installedPath(), "old model");
        }
    });
    downloader.start();
    downloader.start(); // a second start while one runs does nothing
    QVERIFY(downloader.isDownloading());
    // Progress reads 0.0 right after start, before any bytes arrive.
    QCOMPARE(downloader.progress(), std::optional<double>(0.0));
    // Polls for up to two minutes, spinning the event loop so the transfer can proceed.
    QTRY_VERIFY_WITH_TIMEOUT(!downloader.isDownloading(), 120000);

    // The second start() made no request of its own.
    QCOMPARE(server.requests().size(), 1);
    QVERIFY2(!downloader.error(), qPrintable(downloader.error().value_or(QString())));
    QVERIFY(!downloader.progress());
    QVERIFY(downloader.installed());
    QVERIFY(!offMain);
    QVERIFY(oldKept);
    // At least three reports, never decreasing, the last exactly 1.0; progress goes back to empty
    // once finished.
    QVERIFY(seen.size() > 2);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QCOMPARE(seen.last(), 1.0);
    QCOMPARE(QFileInfo(installedPath()).size(), size);
    QCOMPARE(*whisperModelPath(), installedPath());
    // Only the installed file remains: nothing temporary is left in the folder.
    QCOMPARE(modelsFolderEntries(), QStringList{QStringLiteral("ggml-large-v3-turbo.bin")});
}

// Each row gives the server's status, the body size, whether the body starts with the magic
// number, and whether an old model is installed first. Any status other than 200 is reported with
// its number. With 200, a magic-led body of exactly minimumModelBytes is reported with (200),
// while a body without the magic is reported as not a model file.
void TestWhisperModel::rejectedDownloads_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("model");
    QTest::addColumn<bool>("haveOld");
    QTest::addColumn<QString>("message");
    // The status the server answered, whatever number Qt files it under.
    QTest::newRow("400") << 400 << qint64(50) << false << true << QStringLiteral("ダウンロードに失敗しました（400）");
    QTest::newRow("404") << 404 << qint64(1000) << false << true << QStringLiteral("ダウンロードに失敗しました（404）");
    QTest::newRow("407") << 407 << qint64(0) << false << false << QStringLiteral("ダウンロードに失敗しました（407）");
    QTest::newRow("418") << 418 << qint64(20) << false << false << QStringLiteral("ダウンロードに失敗しました（418）");
    QTest::newRow("500 without a model") << 500 << qint64(10) << false << false
                                         << QStringLiteral("ダウンロードに失敗しました（500）");
    QTest::newRow("503") << 503 << qint64(10) << false << true << QStringLiteral("ダウンロードに失敗しました（503）");
    QTest::newRow("a model file of exactly 500,000,000 bytes") << 200 << minimumModelBytes << true << true
                                                               << QStringLiteral("ダウンロードに失敗しました（200）");
    // A wrong answer with 200 is never installed, whatever its size.
    QTest::newRow("model-sized, not a model") << 200 << minimumModelBytes + 1 << false << true
                                              << QStringLiteral("ダウンロードに失敗しました（モデルのファイルではありません）");
    QTest::newRow("an error page with 200") << 200 << qint64(300) << false << false
                                            << QStringLiteral("ダウンロードに失敗しました（モデルのファイルではありません）");
    QTest::newRow("an empty answer with 200") << 200 << qint64(0) << false << false
                                              << QStringLiteral("ダウンロードに失敗しました（モデルのファイルではありません）");
}

void TestWhisperModel::rejectedDownloads()
{
    QFETCH(int, status);
    QFETCH(qint64, size);
    QFETCH(bool, model);
    QFETCH(bool, haveOld);
    QFETCH(QString, message);
    const QString body = sparseFile(QStringLiteral("reply.bin"), size, model);
    QVERIFY(!body.isEmpty());
    if (haveOld)
        writeFile(installedPath(), "old model");

    HttpsServer server;
    QVERIFY(server.start());
    server.setHandler([&](const HttpsServer::Request &) {
        HttpsServer::Reply reply;
        reply.status = status;
        reply.bodyFile = body;
        return reply;
    });
    WhisperModelDownloader downloader(server.url(QStringLiteral("/m.bin")));
    int installedChanges = 0;
    // installedChanged must never fire on a rejected download, even when an old model stays
    // installed.
    connect(&downloader, &WhisperModelDownloader::installedChanged, this, [&] { ++installedChanges; });
    downloader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!downloader.isDownloading(), 120000);
    QCOMPARE(downloader.error(), std::optional<QString>(message));
    QVERIFY(!downloader.progress());
    // The old model survives any rejection; without one, nothing is installed.
    QCOMPARE(downloader.installed(), haveOld);
    QCOMPARE(installedChanges, 0);
    if (haveOld)
        QVERIFY(holds(installedPath(), "old model"));
    // No temporary file is left behind.
    QCOMPARE(modelsFolderEntries(), haveOld ? QStringList{QStringLiteral("ggml-large-v3-turbo.bin")} : QStringList{});
}

void TestWhisperModel::transportFailure()
{
    HttpsServer server;
    QVERIFY(server.start());
    // The server closes the connection without answering; the error wraps the transport message
    // for a remotely closed connection.
    server.setHandler([](const HttpsServer::Request &) {
        HttpsServer::Reply reply;
        reply.hangUp = true;
        return reply;
    });
    WhisperModelDownloader downloader(server.url(QStringLiteral("/m.bin")));
    downloader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!downloader.isDownloading(), 60000);
    QVERIFY(downloader.error());
    QCOMPARE(*downloader.error(),
             strings::speech::downloadFailed(http::transportErrorMessage(QNetworkReply::RemoteHostClosedError)));
    QVERIFY(!downloader.installed());
    QVERIFY(modelsFolderEntries().isEmpty());
}

void TestWhisperModel::transferCutShort()
{
    // A whole model's worth arrives, but less than the length the server stated.
    const qint64 size = minimumModelBytes + 1;
    const QString body = sparseFile(QStringLiteral("cut.bin"), size, true);
    QVERIFY(!body.isEmpty());
    writeFile(installedPath(), "old model");
    HttpsServer server;
    QVERIFY(server.start());
    server.setHandler([&](const HttpsServer::Request &) {
        HttpsServer::Reply reply;
        reply.bodyFile = body;
        // The stated length is 1,000,000 bytes more than the body, so the connection ends early.
        // The shortfall is reported like a remote hang-up, and the old model and folder are left
        // as they were.
        reply.statedLength = size + 1'000'000;
        return reply;
    });
    WhisperModelDownloader downloader(server.url(QStringLiteral("/m.bin")));
    downloader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!downloader.isDownloading(), 120000);
    QVERIFY(downloader.error());
    QCOMPARE(*downloader.error(),
             strings::speech::downloadFailed(http::transportErrorMessage(QNetworkReply::RemoteHostClosedError)));
    QVERIFY(!downloader.progress());
    QVERIFY(holds(installedPath(), "old model"));
    QCOMPARE(modelsFolderEntries(), QStringList{QStringLiteral("ggml-large-v3-turbo.bin")});
}

// The first request is answered with 404 after a 400 ms delay, and every later one at once with
// 410.
void TestWhisperModel::cancelAndSupersededDownload()
{
    HttpsServer server;
    QVERIFY(server.start());
    int asked = 0;
    server.setHandler([&](const HttpsServer::Request &) {
        HttpsServer::Reply reply;
        reply.status = ++asked == 1 ? 404 : 410;
        reply.delayMs = asked == 1 ? 400 : 0;
        return reply;
    });
    WhisperModelDownloader downloader(server.url(QStringLiteral("/m.bin")));
    downloader.start();
    // Cancels only once the server has seen the first request, so its delayed answer is still
    // pending.
    QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 10000);
    downloader.cancel();
    // cancel() takes effect at once: not downloading, no progress and no error, although the
    // server has not answered yet.
    QVERIFY(!downloader.isDownloading());
    QVERIFY(!downloader.progress());
    QVERIFY(!downloader.error());

    // A new start replaces the cancelled one and gets the immediate 410.
    downloader.start();
    QTRY_VERIFY_WITH_TIMEOUT(!downloader.isDownloading(), 10000);
    QCOMPARE(downloader.error(), std::optional<QString>(QStringLiteral("ダウンロードに失敗しました（410）")));
    // The first download's late answer changes nothing.
    QTest::qWait(700);
    // 700 ms outlasts the first answer's 400 ms delay, so its 404 would have arrived by now, yet
    // the error stays 410.
    QCOMPARE(downloader.error(), std::optional<QString>(QStringLiteral("ダウンロードに失敗しました（410）")));
    QVERIFY(!downloader.progress());
    QVERIFY(modelsFolderEntries().isEmpty());
}

HARKLOG_TEST_MAIN(TestWhisperModel)
#include "test_whisper_model.moc"
