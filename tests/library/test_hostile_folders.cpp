// A recordings folder as an attacker (or a careless copy) leaves it: copied
// folders, links out of the root, FIFOs, /dev/zero, a huge transcript. The
// library and the companion MCP server must return from every call, read and
// write nothing outside the root, and hold nothing huge in memory. A hang here
// fails through the test's time-out.
#include "test_env.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "library/recording_files.h"
#include "library/summary_names.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

using namespace harklog;

namespace {

// This marker is written only outside the root, so finding it in any output or reply proves that
// something outside the root was read.
const QByteArray secret = "SECRET-OUTSIDE-THE-ROOT";
// An id in the usual form for the one ordinary recording.
const QString healthy = QStringLiteral("2025-01-01_100000");

QString root()
{
    return Library::recordingsRoot();
}

QString outside()
{
    // Files here stand for everything beyond the root. A snapshot taken after setup is compared
    // with later snapshots to show nothing changed.
    return test::sandboxRoot() + QStringLiteral("/outside");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).path());
    // QFile::link makes a symbolic link on this platform, pointing at `target`.
    QVERIFY(QFile::link(target, at));
}

void fifo(const QString &at)
{
    QDir().mkpath(QFileInfo(at).path());
    // The FIFO has no writer, so a plain blocking read of it would never return.
    QVERIFY(::mkfifo(QFile::encodeName(at).constData(), 0644) == 0);
}

Recording record(const QString &id)
{
    Recording r;
    r.id = id;
    r.title = QStringLiteral("録音 ") + id;
    // The date depends only on the id, so record(healthy) built here compares equal to the one
    // read back from disk.
    r.date = QDateTime(QDate(2025, 1, 1), QTime(10, 0), Qt::UTC).addSecs(id.size());
    r.duration = 60;
    r.audioName = QStringLiteral("audio.m4a");
    return r;
}

void info(const QString &folder, const QString &id)
{
    // encode() returns an optional, which is dereferenced here without a check.
    writeFile(folder + QStringLiteral("/info.json"), *record(id).encode());
}

// Every file below `folder` with its content's hash: what "unchanged" means.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QByteArray hash;
        QFile f(entry.filePath());
        // Only regular files that open get a hash. Directories keep an empty one, so a listing
        // still notices entries added or removed.
        if (entry.isFile() && f.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        out << entry.filePath() + u' ' + QString::fromLatin1(hash);
    }
    // Sorted, so the iteration order of the directory does not matter when snapshots are compared.
    out.sort();
    return out;
}

QList<QJsonObject> mcpSession(const QList<QByteArray> &lines, QByteArray *raw)
{
    QProcess p;
    // The server is started with no arguments and driven only through stdin and stdout.
    p.start(QStringLiteral(QUORVIX_MCP), {});
    if (!p.waitForStarted())
        qFatal("cannot start quorvix-mcp");
    for (const QByteArray &line : lines)
        p.write(line + '\n');
    // Closing stdin gives the server end-of-file after the last request, which is how it knows to
    // finish.
    p.closeWriteChannel();
    p.waitForFinished(-1); // a hang ends through the test's time-out
    *raw = p.readAllStandardOutput();
    QList<QJsonObject> replies;
    // Each reply is one JSON line. A line that does not parse becomes an empty object but is still
    // counted.
    for (const QByteArray &line : raw->split('\n'))
        if (!line.isEmpty())
            replies << QJsonDocument::fromJson(line).object();
    return replies;
}

QByteArray call(int id, const QString &tool, const QJsonObject &args)
{
    const QJsonObject params{{"name", tool}, {"arguments", args}};
    // Compact JSON keeps each request on one line, which is what the newline-delimited session
    // expects.
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

QJsonValue toolValue(const QJsonObject &reply)
{
    // A tool's answer is the text of its first content item. It is returned as an array or object
    // when it parses as one, and as plain text otherwise.
    const QString text = reply.value("result").toObject().value("content").toArray().at(0).toObject().value("text").toString();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(text);
}

} // namespace

class TestHostileFolders : public QObject {
    Q_OBJECT

    // Recording folders whose record reads, and those that must be left out.
    const QStringList listed = {healthy, QStringLiteral("linked-transcript"), QStringLiteral("fifo-transcript"),
                                QStringLiteral("zero-transcript"), QStringLiteral("huge-transcript")};
    // Every folder except the healthy one, including the folders whose info.json cannot be read
    // and the copy that carries the healthy id.
    const QStringList hostileIds = {QStringLiteral("linked-transcript"), QStringLiteral("fifo-transcript"),
                                    QStringLiteral("zero-transcript"), QStringLiteral("huge-transcript"),
                                    QStringLiteral("linked-folder"), QStringLiteral("linked-info"),
                                    QStringLiteral("fifo-info"), QStringLiteral("zero-info"),
                                    healthy + QStringLiteral(" のコピー")};
    QStringList outsideBefore;

private slots:
    // Runs once, and every test shares this layout. Nothing is reset between tests, so the writes
    // in writesStayInside are seen by the tests after it.
    void initTestCase()
    {
        // Outside the root: files a hostile folder points at.
        writeFile(outside() + QStringLiteral("/secret.txt"), secret);
        writeFile(outside() + QStringLiteral("/memo-target.txt"), secret);
        info(outside() + QStringLiteral("/recording"), QStringLiteral("linked-folder"));
        writeFile(outside() + QStringLiteral("/recording/transcript.txt"), secret);
        writeFile(outside() + QStringLiteral("/recording/memo.txt"), secret);
        writeFile(outside() + QStringLiteral("/recording/") + summaryFileName(QStringLiteral("議事録")), secret);
        writeFile(outside() + QStringLiteral("/linked-info.json"), *record(QStringLiteral("linked-info")).encode());

        // A healthy recording, and a copy of it made in the file manager.
        info(root() + u'/' + healthy, healthy);
        writeFile(root() + u'/' + healthy + QStringLiteral("/transcript.txt"), "[00:00] 自分：健康な録音です\n");
        info(root() + u'/' + healthy + QStringLiteral(" のコピー"), healthy);
        writeFile(root() + u'/' + healthy + QStringLiteral(" のコピー/transcript.txt"), "コピーの文字起こし\n");

        // The whole recording folder is a link out of the root, and the folder it points to looks
        // like a valid recording.
        link(outside() + QStringLiteral("/recording"), root() + QStringLiteral("/linked-folder"));

        info(root() + QStringLiteral("/linked-transcript"), QStringLiteral("linked-transcript"));
        link(outside() + QStringLiteral("/secret.txt"), root() + QStringLiteral("/linked-transcript/transcript.txt"));
        link(outside() + QStringLiteral("/memo-target.txt"), root() + QStringLiteral("/linked-transcript/memo.txt"));
        link(outside() + QStringLiteral("/secret.txt"),
             root() + QStringLiteral("/linked-transcript/") + summaryFileName(QStringLiteral("議事録")));

        // The folder is real, but its info.json is a link out of the root.
        QDir().mkpath(root() + QStringLiteral("/linked-info"));
        link(outside() + QStringLiteral("/linked-info.json"), root() + QStringLiteral("/linked-info/info.json"));

        fifo(root() + QStringLiteral("/fifo-info/info.json"));
        info(root() + QStringLiteral("/fifo-transcript"), QStringLiteral("fifo-transcript"));
        fifo(root() + QStringLiteral("/fifo-transcript/transcript.txt"));
        fifo(root() + QStringLiteral("/fifo-transcript/memo.txt"));
        fifo(root() + QStringLiteral("/fifo-transcript/") + summaryFileName(QStringLiteral("議事録")));

        QDir().mkpath(root() + QStringLiteral("/zero-info"));
        // /dev/zero never ends, so an unbounded read would never finish and would grow memory
        // without limit.
        link(QStringLiteral("/dev/zero"), root() + QStringLiteral("/zero-info/info.json"));
        info(root() + QStringLiteral("/zero-transcript"), QStringLiteral("zero-transcript"));
        link(QStringLiteral("/dev/zero"), root() + QStringLiteral("/zero-transcript/transcript.txt"));
        link(QStringLiteral("/dev/zero"),
             root() + QStringLiteral("/zero-transcript/") + summaryFileName(QStringLiteral("議事録")));

        // 200 MB of valid UTF-8 (a sparse file: NUL bytes cost no disk).
        info(root() + QStringLiteral("/huge-transcript"), QStringLiteral("huge-transcript"));
        QFile huge(root() + QStringLiteral("/huge-transcript/transcript.txt"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 200 << 20 is 209715200 bytes, all NUL, which is valid UTF-8 but far over the size limit.
        QVERIFY(huge.resize(qint64(200) << 20));
        huge.close();

        // Taken after all setup, so it includes the files that the links point to.
        outsideBefore = snapshot(outside());
    }

    void scanListsOnlyRecordingsInsideTheRoot()
    {
        Library library; // a FIFO "info.json" once kept this from returning
        QStringList ids;
        for (const Recording &r : library.items())
            ids << r.id;
        QStringList expected = listed;
        // Both sides are sorted, so only membership is compared here. Order is compared in
        // mcpToolsStayInsideAndReturn.
        ids.sort();
        expected.sort();
        QCOMPARE(ids, expected);
        QCOMPARE(library.items().count(record(healthy)), 1); // the copy is not a second one
    }

    void readsStayInsideAndBounded_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("readable");
        // Why the transcript is not read: it is there, so it is never taken for none.
        QTest::addColumn<QString>("problem");
        namespace S = strings::library;
        QTest::newRow("healthy") << healthy << true << QString();
        QTest::newRow("linked transcript") << "linked-transcript" << false << S::outsideRecordings;
        QTest::newRow("FIFO transcript") << "fifo-transcript" << false << S::notRegularFile;
        QTest::newRow("/dev/zero transcript") << "zero-transcript" << false << S::notRegularFile;
        QTest::newRow("200 MB transcript") << "huge-transcript" << false << S::tooLarge;
        QTest::newRow("linked folder") << "linked-folder" << false << S::outsideRecordings;
    }

    void readsStayInsideAndBounded()
    {
        QFETCH(QString, id);
        QFETCH(bool, readable);
        QFETCH(QString, problem);
        const Recording r = record(id);
        // A transcript that exists but is refused gives no text, exactly as a missing transcript
        // would.
        QCOMPARE(bool(r.transcriptText()), readable);
        const recording_files::TextFile transcript = r.transcriptFile();
        using State = recording_files::TextFile::State;
        // The state is Unreadable and not absent, and problem gives the reason.
        QCOMPARE(transcript.state, readable ? State::Read : State::Unreadable);
        QCOMPARE(transcript.problem, problem);
        QCOMPARE(transcript.text, r.transcriptText().value_or(QString()));
        // No row has a readable memo. The healthy folder has none, and the others are links or
        // FIFOs.
        QVERIFY(!r.memoText());
        // Only the FIFO row may report a summary name. Its summary entry exists there as a FIFO,
        // while elsewhere it is absent or a link.
        QVERIFY(r.existingSummaryNames().isEmpty() || id == u"fifo-transcript");
    }

    void writesStayInside_data()
    {
        QTest::addColumn<QString>("id");
        for (const QString &id : hostileIds)
            QTest::newRow(qPrintable(id)) << id;
    }

    void writesStayInside()
    {
        QFETCH(QString, id);
        Library library;
        // Each write's result is ignored, because only the effect outside the root is checked.
        // Refused writes are expected here.
        const Recording r = record(id);
        (void)library.setGroup(r, QStringLiteral("仕事"));
        (void)library.saveMemo(r, QStringLiteral("メモ"));
        (void)library.saveMemo(r, QString());
        (void)Library::writeInfo(r);
        (void)r.writeText(QStringLiteral("transcript.txt"), QStringLiteral("文字起こし"));
        (void)r.writeText(summaryFileName(QStringLiteral("議事録")), QStringLiteral("まとめ"));
        // Unchanged means every file outside has the same path and the same content hash as after
        // setup.
        QCOMPARE(snapshot(outside()), outsideBefore);
        // Nothing was written through a link or into a FIFO.
        QVERIFY(QFileInfo(root() + QStringLiteral("/linked-transcript/memo.txt")).isSymLink());
        QVERIFY(QFileInfo(root() + QStringLiteral("/linked-info/info.json")).isSymLink());
        QVERIFY(QFileInfo(root() + QStringLiteral("/linked-transcript/transcript.txt")).isSymLink());
        QVERIFY(QFileInfo(root() + QStringLiteral("/zero-transcript/transcript.txt")).isSymLink());
        // lstat inspects the entry itself without following it, so S_ISFIFO shows that the FIFO
        // was neither written through nor replaced.
        for (const char *name : {"/fifo-transcript/memo.txt", "/fifo-transcript/transcript.txt"}) {
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(root() + QLatin1String(name)).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }

    void trashStaysInside()
    {
        Library library;
        // Trashing a folder that is only a link is refused. The link stays, and nothing it points
        // to is moved.
        QVERIFY(!library.trash(record(QStringLiteral("linked-folder"))).ok());
        QVERIFY(QFileInfo(root() + QStringLiteral("/linked-folder")).isSymLink());
        QCOMPARE(snapshot(outside()), outsideBefore);
    }

    void mcpToolsStayInsideAndReturn()
    {
        QList<QByteArray> lines;
        int n = 0;
        // A limit of 100 is more than the number of recordings, so the list is complete.
        lines << call(++n, "list_recordings", {{"limit", 100}});
        // Searching for the marker must find nothing, because text outside the root is never read
        // into the search.
        lines << call(++n, "search_recordings", {{"query", QString::fromLatin1(secret)}});
        lines << call(++n, "search_recordings", {{"query", "録音"}});
        const QStringList ids = QStringList(hostileIds) << healthy;
        for (const QString &id : ids) {
            lines << call(++n, "get_transcript", {{"id", id}});
            lines << call(++n, "get_summary", {{"id", id}});
            lines << call(++n, "get_summary", {{"id", id}, {"template", "議事録"}});
        }
        QByteArray raw;
        const QList<QJsonObject> replies = mcpSession(lines, &raw);
        // Each request got exactly one reply, so no call hung or was dropped.
        QCOMPARE(replies.size(), n);
        QVERIFY(!raw.contains(secret));
        // No outside path leaks either, not even in an error text.
        QVERIFY(!raw.contains("outside"));

        // The same recordings as the program, in the same order.
        QStringList listedIds;
        // replies[0] answers the list_recordings request, the first one sent.
        for (const QJsonValue &v : toolValue(replies[0]).toArray())
            listedIds << v.toObject().value("id").toString();
        Library library;
        QStringList libraryIds;
        for (const Recording &r : library.items())
            libraryIds << r.id;
        // The same ids in the same order as the Library scan.
        QCOMPARE(listedIds, libraryIds);
        QCOMPARE(toolValue(replies[1]).toArray().size(), 0);
        QCOMPARE(snapshot(outside()), outsideBefore);
    }
};

HARKLOG_TEST_MAIN(TestHostileFolders)
#include "test_hostile_folders.moc"
