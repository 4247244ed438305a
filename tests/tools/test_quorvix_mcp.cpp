/*
 * Runs the program named by QUORVIX_MCP as a child process and checks the line-based JSON answers
 * it writes: the handshake and protocol errors, how input lines are split, joined and bounded, the
 * four read-only tools over the recordings folder, and how large or odd recordings are read and
 * answered. Client wraps one QProcess, sending request lines and reading one answer per line.
 * session() builds on Client: it appends a ping with id "end" and gathers every answer before that
 * ping's. request() and call() build request lines, while byId() and toolResult() pick answers
 * apart. initTestCase fills the recordings folder, and the later slots run in declaration order on
 * that shared folder.
 */
#include "test_env.h"

#include "library/recording.h"
#include "library/summary_names.h"
#include "platform/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <optional>
#include <sys/stat.h>

using namespace harklog;

// The server as a client runs it: input left open, each answer read as it comes.
class Client {
public:
    // Each Client starts a fresh server process, so no state carries over from one Client to the
    // next; a server that cannot start ends the whole test run.
    Client()
    {
        // The program path comes from the QUORVIX_MCP macro as a string literal. No arguments are
        // passed, so everything the server does is driven by its standard input.
        m_process.start(QStringLiteral(QUORVIX_MCP), {});
        if (!m_process.waitForStarted())
            qFatal("cannot start quorvix-mcp");
    }
    // Closing the input is how the server is told to end. The kill after ten seconds keeps a hung
    // server from outliving the test, and the last wait reaps the killed process.
    ~Client()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // Blocks until every byte has left QProcess's buffer, so that a later msleep or read really
    // sees the server holding exactly these bytes. A server that stops reading for ten seconds is
    // fatal.
    void send(const QByteArray &bytes)
    {
        m_process.write(bytes);
        while (m_process.bytesToWrite() > 0)
            if (!m_process.waitForBytesWritten(10000))
                qFatal("quorvix-mcp does not read its input");
    }
    // The next answer, waited for at most `ms`; absent when none came.
    std::optional<QJsonValue> next(int ms = 5000)
    {
        // One deadline covers the whole wait, so several partial reads together still wait no more
        // than `ms`; with ms 0 only lines already buffered are returned, which close() relies on.
        const QDeadlineTimer deadline(ms);
        while (!m_process.canReadLine()) {
            const qint64 left = deadline.remainingTime();
            // Gives up at once when the process has ended, so a server that crashed or quit
            // returns nullopt rather than spending the full wait.
            if (m_process.state() != QProcess::Running || left <= 0 || !m_process.waitForReadyRead(int(left)))
                return std::nullopt;
        }
        const QByteArray line = m_process.readLine();
        // Counts the raw bytes including the line break, so hostileRecordings can bound the size
        // of one answer as the client received it.
        lastLineBytes = line.size();
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // An answer that is not valid JSON comes back as an empty object rather than as nullopt;
        // only a missing line yields nullopt.
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // The answers after the input ends.
    QList<QJsonValue> close()
    {
        // Ending the input must make the server finish by itself within 30 seconds; the answers it
        // wrote before exiting are still buffered and are drained below.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            qFatal("quorvix-mcp did not end with its input");
        QList<QJsonValue> replies;
        // next(0) only takes lines already buffered, so the loop stops at the first gap instead of
        // waiting.
        while (const auto reply = next(0))
            replies << *reply;
        return replies;
    }
    // Used to show that the server is still alive after several round trips with its input held
    // open.
    bool running() const { return m_process.state() == QProcess::Running; }
    // Public and reset by each next() that reads a line; it stays at its last value when next()
    // returns nullopt.
    qsizetype lastLineBytes = 0; // of the last answer read

private:
    QProcess m_process;
};

// Writes the lines, then a ping, and gathers the answers up to the ping's,
// all with the input open.
static QList<QJsonValue> session(const QList<QByteArray> &lines)
{
    // The ping's answer marks the end of the batch, which relies on the server answering lines in
    // the order they arrive; an answer after the ping's would be missed.
    Client client;
    for (const QByteArray &line : lines)
        client.send(line + '\n');
    // The id "end" is a string so it cannot clash with the numeric ids the tests use for their own
    // requests.
    client.send(R"({"jsonrpc":"2.0","id":"end","method":"ping"})" "\n");
    QList<QJsonValue> replies;
    // Each answer may take up to 30 seconds, which leaves room for slow tool calls such as a
    // search over thousands of recordings.
    while (const auto reply = client.next(30000)) {
        // The ping's own answer is not added to the list, so the list holds only the answers to
        // `lines`.
        if (reply->toObject().value("id") == QJsonValue("end"))
            return replies;
        replies << *reply;
    }
    // Reached when the server ends or stays silent while its input is still open; qFatal aborts,
    // so the function never returns without a value.
    qFatal("quorvix-mcp stopped answering while its input was open");
}

// Compact JSON keeps each request on one line, which the server needs because it reads one message
// per line. Empty params still go out as an empty object.
static QByteArray request(int id, const QString &method, const QJsonObject &params = {})
{
    return QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

// Wraps a tool name and its arguments in a tools/call request.
static QByteArray call(int id, const QString &tool, const QJsonObject &args)
{
    return request(id, QStringLiteral("tools/call"), {{"name", tool}, {"arguments", args}});
}

// Matches only numeric ids: the -1 default makes string or null ids fail the comparison against
// the positive ids the tests use. An empty object comes back when no answer matches, so later
// lookups read as missing values rather than crashing.
static QJsonObject byId(const QList<QJsonValue> &replies, int id)
{
    for (const QJsonValue &r : replies) {
        if (r.toObject().value("id").toInt(-1) == id)
            return r.toObject();
    }
    return {};
}

// The tool result's text, parsed, and whether it is a tool error.
static std::pair<QJsonValue, bool> toolResult(const QJsonObject &reply)
{
    // A missing result or content array yields empty values down the chain, so a protocol error
    // reads as an empty text that is not a tool error.
    const QJsonObject result = reply.value("result").toObject();
    // Only the first content item is read; the tools under test put their whole answer in its
    // text.
    const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Tool errors carry plain prose rather than JSON, so an unparsable text is handed back as a
    // string for tests that search it for words.
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(text);
    return {value, result.value("isError").toBool()};
}

// Records path, size, modification time and permission bits of every entry, hidden ones included,
// so a comparison before and after a session shows whether the server created, changed or removed
// anything.
static QStringList snapshot(const QString &root)
{
    QStringList out;
    // Subdirectories makes this cover the whole tree under root's parent, which includes files
    // beside the recordings folder and not only inside it.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << info.filePath() + u' ' + QString::number(info.size()) + u' '
                + QString::number(info.lastModified().toMSecsSinceEpoch()) + u' ' + QString::number(int(info.permissions()));
    }
    // Sorted so the result does not depend on the order the directory iterator happens to use.
    out.sort();
    return out;
}

// The slots share `root` and the recordings written in initTestCase; QtTest runs them in
// declaration order, so counts and ids checked later assume earlier slots removed what they added.
class TestQuorvixMcp : public QObject {
    Q_OBJECT

    QString root;

    // Creates the recording folder on demand and overwrites the file. QVERIFY returns from this
    // helper only, so a failed open does not stop the calling slot.
    void write(const QString &id, const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(root + u'/' + id);
        QFile f(root + u'/' + id + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Writes only info.json; transcripts and summaries are added separately, so a recording made
    // here has neither until a test writes them.
    void addRecording(const QString &id, const QString &title, const QDateTime &date)
    {
        Recording r;
        r.id = id;
        r.title = title;
        r.date = date;
        r.duration = 1800;
        r.audioName = QStringLiteral("audio.m4a");
        // Only the first fixture recording gets attendees and tags, which keeps the other
        // recordings' info.json small.
        if (id.startsWith(u"2025-03-04")) {
            r.attendees = QStringList{QStringLiteral("山田 <yamada@example.com>")};
            r.tags = QStringList{QStringLiteral("見積")};
        }
        // encode() returns something dereferenced here without a check, so the test assumes
        // encoding always succeeds for these values.
        write(id, QStringLiteral("info.json"), *r.encode());
    }

private slots:
    // Runs before any other slot, so the first session sees a folder that does not exist yet.
    void initTestCase()
    {
        // Every later path in this class is built from this root.
        root = paths::recordingsRoot();
        // Missing library: the server answers with nothing and creates nothing.
        const auto replies = session({call(1, "list_recordings", {})});
        // An empty list, not a tool error, is the expected answer for a library that does not
        // exist.
        QCOMPARE(toolResult(byId(replies, 1)).first.toArray().size(), 0);
        // Checked right after the read so that the server alone is proven not to create the
        // folder; the writes below then create it.
        QVERIFY(!QFileInfo::exists(root));

        // The two fixture recordings sit a day apart, so listings put the second one first by date
        // and the first one second.
        addRecording(QStringLiteral("2025-03-04_100000"), QStringLiteral("定例ミーティング"),
                     QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
        write(QStringLiteral("2025-03-04_100000"), QStringLiteral("transcript.txt"),
              "[00:00] 自分：始めます\n[00:05] 山田：来週までに見積もりを送ります\n");
        write(QStringLiteral("2025-03-04_100000"), summaryFileName(QStringLiteral("議事録")), "## 決まったこと\n- 見積もりを送る");
        write(QStringLiteral("2025-03-04_100000"), summaryFileName(QStringLiteral("3行まとめ")), "三行");
        addRecording(QStringLiteral("2025-03-05_090000"), QStringLiteral("1on1"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)));
        write(QStringLiteral("2025-03-05_090000"), QStringLiteral("transcript.txt"), "[00:00] 自分：雑談です\n");
        // A folder whose info.json is not valid JSON; listings must skip it, as the tools slot
        // checks with its count of two.
        write(QStringLiteral("broken"), QStringLiteral("info.json"), "{not json");
    }

    // Sends eight lines and expects six answers, one per line except the notification and the
    // empty line. The expected codes are the ones the server must use for an unknown method, a
    // tool it does not offer, and a line that is not JSON.
    void protocol()
    {
        const auto replies = session({
            request(1, "initialize", {{"protocolVersion", "2025-03-26"}, {"capabilities", QJsonObject()},
                                      {"clientInfo", QJsonObject{{"name", "test"}, {"version", "1"}}}}),
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
            request(2, "tools/list"),
            request(3, "ping"),
            request(4, "resources/list"),
            "{oops",
            call(5, "delete_recording", {{"id", "x"}}),
            "",
        });
        // Counting the answers shows that the notification and the empty line produce no output at
        // all, not even an error.
        QCOMPARE(replies.size(), 6); // no reply to the notification or the empty line
        const QJsonObject init = byId(replies, 1).value("result").toObject();
        QCOMPARE(init.value("protocolVersion").toString(), QStringLiteral("2025-03-26"));
        QCOMPARE(init.value("serverInfo").toObject().value("name").toString(), QStringLiteral("quorvix"));
        QVERIFY(init.value("capabilities").toObject().contains("tools"));

        QStringList names;
        for (const QJsonValue &t : byId(replies, 2).value("result").toObject().value("tools").toArray()) {
            names << t.toObject().value("name").toString();
            QCOMPARE(t.toObject().value("inputSchema").toObject().value("type").toString(), QStringLiteral("object"));
            QCOMPARE(t.toObject().value("annotations").toObject().value("readOnlyHint").toBool(), true);
        }
        // The order is part of what is checked, so adding or reordering tools changes this line
        // and the count of four checked elsewhere.
        QCOMPARE(names, (QStringList{"list_recordings", "search_recordings", "get_summary", "get_transcript"}));
        QVERIFY(byId(replies, 3).contains("result"));
        // resources/list is not offered, so it must come back as a protocol error rather than an
        // empty result.
        QCOMPARE(byId(replies, 4).value("error").toObject().value("code").toInt(), -32601);
        QCOMPARE(byId(replies, 5).value("error").toObject().value("code").toInt(), -32602);
        // The parse-error answer has no usable id, so it is found by its code among all answers
        // instead of by byId.
        bool parseError = false;
        for (const QJsonValue &r : replies)
            parseError |= r.toObject().value("error").toObject().value("code").toInt() == -32700;
        QVERIFY(parseError);
    }

    // A client writes one request and waits for its answer before the next,
    // its end of the pipe open all the while.
    void answersEachRequestWhileInputStaysOpen()
    {
        // Unlike session(), this test never sends more than one request before reading, so it
        // fails if the server waits for the end of input or for more lines before it answers.
        Client client;
        // A missing answer becomes an empty object, so the id checks below fail rather than the
        // lambda crashing.
        const auto ask = [&](const QByteArray &line) {
            client.send(line + '\n');
            // Five seconds is enough for a small fixture; a server that holds answers until its
            // input closes times out here.
            return client.next(5000).value_or(QJsonValue()).toObject();
        };
        const QJsonObject init = ask(request(1, "initialize", {{"protocolVersion", "2025-06-18"},
                                                              {"capabilities", QJsonObject()},
                                                              {"clientInfo", QJsonObject{{"name", "test"}, {"version", "1"}}}}));
        QCOMPARE(init.value("id").toInt(), 1);
        QCOMPARE(init.value("result").toObject().value("protocolVersion").toString(), QStringLiteral("2025-06-18"));
        client.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
        const QJsonObject list = ask(request(2, "tools/list"));
        // If the notification had drawn an answer, that answer would be read here and the id would
        // not be 2.
        QCOMPARE(list.value("id").toInt(), 2); // nothing came for the notification
        QCOMPARE(list.value("result").toObject().value("tools").toArray().size(), 4);
        const QJsonObject listed = ask(call(3, "list_recordings", {}));
        QCOMPARE(listed.value("id").toInt(), 3);
        // The second fixture recording comes first because listings put the newest date first.
        QCOMPARE(toolResult(listed).first.toArray().at(0).toObject().value("id").toString(),
                 QStringLiteral("2025-03-05_090000"));
        const QJsonObject transcript = ask(call(4, "get_transcript", {{"id", "2025-03-05_090000"}}));
        QVERIFY(toolResult(transcript).first.toObject().value("transcript").toString().contains(QStringLiteral("雑談")));
        // The server must still be running after all four answers, showing none of them came from
        // it exiting.
        QVERIFY(client.running());
        // No answers may arrive after input ends, since every request was already answered.
        QCOMPARE(client.close().size(), 0);
    }

    // However the client's writes cut the input, each line is answered once it
    // is complete, and only then.
    void linesAsTheyArrive_data()
    {
        // Each write is sent and then followed by a pause, so the server sees the bytes split
        // exactly as listed.
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<bool>("endInput"); // close the input after the writes
        QTest::addColumn<QJsonArray>("ids"); // of the answers, in order; null for a parse error
        QTest::addColumn<QString>("found"); // the recording a search finds
        // Both pings are built before the rows so the rows can split them at fixed byte positions.
        const QByteArray ping1 = request(1, "ping"), ping2 = request(2, "ping");
        const QByteArray search = call(1, "search_recordings", {{"query", "見積もり"}});
        // indexOf finds the first byte of the character's UTF-8 sequence; +1 cuts after that byte,
        // leaving the rest of the same character for the second write.
        const qsizetype inCharacter = search.indexOf("見") + 1; // inside the character's UTF-8 bytes
        // 3 << 19 is 1,572,864 spaces per write; the rows that send it twice push 3,145,728 bytes
        // before any line break.
        const QByteArray overlong(3 << 19, ' ');
        QTest::newRow("a line in two writes") << QList<QByteArray>{ping1.left(10), ping1.mid(10) + '\n'} << false
                                              << QJsonArray{1} << QString();
        QTest::newRow("a character cut between writes")
            << QList<QByteArray>{search.left(inCharacter), search.mid(inCharacter) + '\n'} << false << QJsonArray{1}
            << QStringLiteral("2025-03-04_100000");
        QTest::newRow("two lines in one write") << QList<QByteArray>{ping1 + '\n' + ping2 + '\n'} << false
                                                << QJsonArray{1, 2} << QString();
        QTest::newRow("line break in the next write") << QList<QByteArray>{ping1, '\n' + ping2 + '\n'} << false
                                                      << QJsonArray{1, 2} << QString();
        QTest::newRow("blank lines and CRLF") << QList<QByteArray>{"\n\r\n" + ping1 + "\r\n"} << false << QJsonArray{1} << QString();
        QTest::newRow("a notification, then a request")
            << QList<QByteArray>{R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})"
                                 "\n" + ping2 + '\n'}
            << false << QJsonArray{2} << QString();
        // The first answer has a null id, a parse error for the overlong line, and the ping after
        // it must still be answered with id 2, so the server has to recover at the next line
        // break.
        QTest::newRow("over the bound, then on") << QList<QByteArray>{overlong, overlong + "[1]\n" + ping2 + '\n'}
                                                 << false << QJsonArray{QJsonValue::Null, 2} << QString();
        // With endInput true the server must answer a final line that has no line break once the
        // input ends.
        QTest::newRow("last line without line break") << QList<QByteArray>{ping1 + '\n' + ping2} << true
                                                      << QJsonArray{1, 2} << QString();
        // A line that is over the bound when input ends still gets a single parse-error answer.
        QTest::newRow("over the bound at the end") << QList<QByteArray>{overlong, overlong} << true
                                                   << QJsonArray{QJsonValue::Null} << QString();
    }

    // Sends the writes as the row gives them, then checks the answers' ids and kinds in order;
    // with the input open it also checks that no extra answer is pending.
    void linesAsTheyArrive()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(bool, endInput);
        QFETCH(QJsonArray, ids);
        QFETCH(QString, found);
        Client client;
        for (const QByteArray &bytes : writes) {
            client.send(bytes);
            // Without the pause, two writes could reach the server as one read, and a split row
            // would no longer test splitting.
            QThread::msleep(50); // each write reaches the server on its own
        }
        QList<QJsonValue> replies;
        // Closing the input is what makes the server handle a last line without a line break.
        if (endInput) {
            replies = client.close();
        } else {
            // Reads exactly as many answers as the row expects; a missing one is simply not added,
            // so the size check below reports it.
            for (qsizetype i = 0; i < ids.size(); ++i)
                if (const auto reply = client.next(5000))
                    replies << *reply;
            // Nothing more is owed: the next answer is the one to a new request.
            client.send(R"({"jsonrpc":"2.0","id":"end","method":"ping"})" "\n");
            // A stray extra answer, such as a second reply for the two-write line, would be read
            // here instead of the "end" ping.
            QCOMPARE(client.next(5000).value_or(QJsonValue()).toObject().value("id").toString(), QStringLiteral("end"));
        }
        QCOMPARE(replies.size(), ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const QJsonObject reply = replies[i].toObject();
            // A null entry in `ids` matches an answer whose id is null, as parse errors have.
            QCOMPARE(reply.value("id"), ids[i]);
            // Null ids must come with an error instead of a result, and numeric ids with a result.
            QCOMPARE(reply.contains("result"), !ids[i].isNull());
        }
        if (!found.isEmpty()) // the text was read whole, not character by broken character
            QCOMPARE(toolResult(replies[0].toObject()).first.toArray().at(0).toObject().value("id").toString(), found);
    }

    // Nine tool calls over the fixture; the snapshot before and after shows that reading never
    // touches the files.
    void tools()
    {
        const QString first = QStringLiteral("2025-03-04_100000");
        // Taken over root's parent so that files created next to the recordings folder would show
        // too.
        const QStringList before = snapshot(QFileInfo(root).absolutePath());
        const auto replies = session({
            call(1, "list_recordings", {}),
            call(2, "search_recordings", {{"query", "見積もり"}}),
            call(3, "search_recordings", {{"query", "1ON1"}}),
            call(4, "get_summary", {{"id", first}}),
            call(5, "get_summary", {{"id", first}, {"template", "3行まとめ"}}),
            call(6, "get_transcript", {{"id", first}}),
            call(7, "list_recordings", {{"limit", 1}}),
            call(8, "search_recordings", {{"query", "存在しない言葉"}}),
            call(9, "get_summary", {{"id", "2025-03-05_090000"}}),
        });
        // Equal snapshots mean no access or lock file was created and no modification time or
        // permission changed.
        QCOMPARE(snapshot(QFileInfo(root).absolutePath()), before);

        const QJsonArray list = toolResult(byId(replies, 1)).first.toArray();
        // Two fixture recordings listed; the folder with broken info.json is dropped without
        // failing the whole call.
        QCOMPARE(list.size(), 2); // the broken folder is left out
        // Newest first: the second fixture recording has the later date.
        QCOMPARE(list[0].toObject().value("id").toString(), QStringLiteral("2025-03-05_090000"));
        QCOMPARE(list[1].toObject().value("title").toString(), QStringLiteral("定例ミーティング"));
        // The date text and the ISO offset follow the time zone that isolateEnvironment sets for
        // the test process.
        QCOMPARE(list[1].toObject().value("date").toString(), QStringLiteral("2025年3月4日 10:00"));
        // The recording was built from a local QDateTime, so the offset shown is the sandbox's
        // zone offset, not UTC.
        QCOMPARE(list[1].toObject().value("dateISO").toString(), QStringLiteral("2025-03-04T10:00:00+09:00"));
        QCOMPARE(list[1].toObject().value("summaries").toArray().toVariantList(),
                 (QVariantList{QStringLiteral("議事録"), QStringLiteral("3行まとめ")}));

        const QJsonArray found = toolResult(byId(replies, 2)).first.toArray();
        QCOMPARE(found.size(), 1);
        const QJsonObject hit = found[0].toObject();
        QCOMPARE(hit.value("title").toString(), QStringLiteral("定例ミーティング"));
        QVERIFY(!hit.value("date").toString().isEmpty());
        // The order of matchedIn is checked too: the transcript first, then the summary named by
        // its template.
        QCOMPARE(hit.value("matchedIn").toArray().toVariantList(),
                 (QVariantList{QStringLiteral("transcript"), QStringLiteral("summary:議事録")}));
        QCOMPARE(hit.value("snippets").toArray().at(0).toObject().value("text").toString(),
                 QStringLiteral("[00:05] 山田：来週までに見積もりを送ります"));
        // The query differs in letter case from the title, so this row shows that search ignores
        // case.
        QCOMPARE(toolResult(byId(replies, 3)).first.toArray().at(0).toObject().value("id").toString(),
                 QStringLiteral("2025-03-05_090000"));

        const QJsonObject summary = toolResult(byId(replies, 4)).first.toObject();
        QCOMPARE(summary.value("title").toString(), QStringLiteral("定例ミーティング"));
        QCOMPARE(summary.value("template").toString(), QStringLiteral("議事録"));
        QCOMPARE(summary.value("summary").toString(), QStringLiteral("## 決まったこと\n- 見積もりを送る"));
        QCOMPARE(toolResult(byId(replies, 5)).first.toObject().value("summary").toString(), QStringLiteral("三行"));
        const QJsonObject transcript = toolResult(byId(replies, 6)).first.toObject();
        QCOMPARE(transcript.value("date").toString(), QStringLiteral("2025年3月4日 10:00"));
        QVERIFY(transcript.value("transcript").toString().contains(QStringLiteral("見積もりを送ります")));
        // limit 1 leaves exactly one recording out of the two.
        QCOMPARE(toolResult(byId(replies, 7)).first.toArray().size(), 1);
        QCOMPARE(toolResult(byId(replies, 8)).first.toArray().size(), 0);
        // With no template given, the second fixture recording has no summary; the answer is not
        // an error and names no template.
        const auto none = toolResult(byId(replies, 9));
        QVERIFY(!none.second);
        QVERIFY(!none.first.toObject().contains("template"));
    }

    // Each row is one line that is valid JSON or is not, with the error code the server must
    // answer with; every one is answered with a null id.
    void invalidMessages_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("code");
        QTest::newRow("null id") << QByteArray(R"({"jsonrpc":"2.0","id":null,"method":"ping"})") << -32600;
        QTest::newRow("fractional id") << QByteArray(R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})") << -32600;
        QTest::newRow("object id") << QByteArray(R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})") << -32600;
        QTest::newRow("array id") << QByteArray(R"({"jsonrpc":"2.0","id":[1],"method":"ping"})") << -32600;
        QTest::newRow("version 1.0") << QByteArray(R"({"jsonrpc":"1.0","id":1,"method":"ping"})") << -32600;
        QTest::newRow("version as number") << QByteArray(R"({"jsonrpc":2.0,"id":1,"method":"ping"})") << -32600;
        QTest::newRow("no version") << QByteArray(R"({"id":1,"method":"ping"})") << -32600;
        QTest::newRow("number") << QByteArray("3") << -32600;
        QTest::newRow("text") << QByteArray(R"("ping")") << -32600;
        QTest::newRow("null") << QByteArray("null") << -32600;
        // An empty array is a valid JSON document but not a valid request.
        QTest::newRow("empty batch") << QByteArray("[]") << -32600;
        QByteArray batch = "[";
        // i runs from 0 to 50, so the batch holds 51 requests, one more than validIdsAndBatches
        // sends successfully.
        for (int i = 0; i <= 50; ++i)
            batch += (i ? "," : "") + request(i + 1, "ping");
        QTest::newRow("batch too large") << batch + ']' << -32600;
        QTest::newRow("not JSON") << QByteArray("{oops") << -32700;
        // 2 << 20 spaces plus "1" is 2,097,153 bytes on one line, which must be refused as
        // unparsable although its content alone would parse as a number.
        QTest::newRow("line too long") << QByteArray(2 << 20, ' ') + "1" << -32700;
    }

    // The ping after the bad line must still be answered, showing that one bad message does not
    // end the session.
    void invalidMessages()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, code);
        // session() writes each line followed by a line break, so each row is one whole line.
        const auto replies = session({line, request(9, "ping")});
        QCOMPARE(replies.size(), 2); // the session goes on after it
        const QJsonObject reply = replies.first().toObject();
        QCOMPARE(reply.value("error").toObject().value("code").toInt(), code);
        // An invalid message gets an error with a null id even when the line held an id, as the
        // null, fractional, object and array rows do.
        QVERIFY(reply.value("id").isNull());
        QVERIFY(byId(replies, 9).contains("result"));
    }

    // String ids, negative ids and a batch of 50 calls must all be accepted and echoed back as
    // given.
    void validIdsAndBatches()
    {
        QByteArray batch = "[";
        // Exactly 50 calls, the size that is accepted where invalidMessages sends 51.
        for (int i = 0; i < 50; ++i)
            batch += (i ? "," : "") + call(i + 1, "list_recordings", {{"limit", 1}});
        const auto replies =
            session({R"({"jsonrpc":"2.0","id":"abc","method":"ping"})", R"({"jsonrpc":"2.0","id":-7,"method":"ping"})",
                     batch + ']'});
        QCOMPARE(replies.size(), 3);
        QCOMPARE(replies[0].toObject().value("id").toString(), QStringLiteral("abc"));
        QCOMPARE(replies[1].toObject().value("id").toInt(), -7);
        // A batch gets one answer line holding an array with an answer for each of its calls.
        QCOMPARE(replies[2].toArray().size(), 50);
        QCOMPARE(toolResult(replies[2].toArray().last().toObject()).first.toArray().size(), 1);
    }

    // Each row gives arguments a tool's schema does not allow; the tool error must name the
    // argument, or list the template names to choose from.
    void argumentsOutsideTheSchema_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("names");
        const QString first = QStringLiteral("2025-03-04_100000");
        // The names of all known templates, joined the way the server's message is expected to
        // join them.
        const QString templates = summaryTemplateNames.join(u'、');
        QTest::newRow("limit 0") << "list_recordings" << QJsonObject{{"limit", 0}} << "limit";
        QTest::newRow("limit negative") << "list_recordings" << QJsonObject{{"limit", -3}} << "limit";
        QTest::newRow("limit fraction") << "search_recordings" << QJsonObject{{"query", "a"}, {"limit", 2.5}} << "limit";
        QTest::newRow("limit as text") << "list_recordings" << QJsonObject{{"limit", "10"}} << "limit";
        QTest::newRow("offset negative") << "list_recordings" << QJsonObject{{"offset", -1}} << "offset";
        QTest::newRow("offset fraction") << "list_recordings" << QJsonObject{{"offset", 0.5}} << "offset";
        QTest::newRow("query as number") << "search_recordings" << QJsonObject{{"query", 3}} << "query";
        // An unknown template name is answered with the list of every known template.
        QTest::newRow("unknown template") << "get_summary" << QJsonObject{{"id", first}, {"template", "要約"}} << templates;
        QTest::newRow("template as number") << "get_summary" << QJsonObject{{"id", first}, {"template", 1}} << templates;
        // A known template this recording has no summary for names the ones it has.
        QTest::newRow("summary not made") << "get_summary" << QJsonObject{{"id", first}, {"template", "録音メモ"}}
                                          << QStringLiteral("議事録、3行まとめ");
    }

    // Schema violations must come back as tool errors with readable text, not as protocol errors.
    void argumentsOutsideTheSchema()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonObject, args);
        QFETCH(QString, names);
        // Each row gets a fresh server session holding the single call with id 1.
        const auto [value, isError] = toolResult(byId(session({call(1, tool, args)}), 1));
        QVERIFY(isError);
        // The message is printed on failure so a wrong wording is visible in the test log.
        QVERIFY2(value.toString().contains(names), qPrintable(value.toString()));
    }

    // A transcript file that exists but is not UTF-8 still counts as present in a listing, while
    // reading it returns a tool error that says so.
    void unreadableTranscriptAgrees()
    {
        const QString id = QStringLiteral("2025-03-06_090000");
        addRecording(id, QStringLiteral("壊れた文字起こし"), QDateTime(QDate(2025, 3, 6), QTime(9, 0)));
        // The first two bytes are not valid UTF-8, so decoding fails from the first byte.
        write(id, QStringLiteral("transcript.txt"), "\xff\xfe not UTF-8");
        const auto replies = session({call(1, "list_recordings", {{"limit", 1}}), call(2, "get_transcript", {{"id", id}})});
        // Removed right after the session and before any check, so a failing QVERIFY cannot leave
        // this recording behind for the slots that count recordings.
        QDir(root + u'/' + id).removeRecursively();
        const QJsonObject listed = toolResult(byId(replies, 1)).first.toArray().at(0).toObject();
        QCOMPARE(listed.value("id").toString(), id);
        // Its date is the newest, so limit 1 lists this recording.
        QVERIFY(listed.value("hasTranscript").toBool());
        const auto [value, isError] = toolResult(byId(replies, 2));
        QVERIFY(isError);
        QVERIFY(value.toString().contains(QStringLiteral("読めません")));
    }

    // What a listing says a recording has, by what lies in its folder: only a
    // regular file, reached inside the recordings folder, counts.
    void filesByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("linkedFolder"); // the recording's folder is a link to a folder inside
        QTest::addColumn<bool>("counts");
        for (const bool linked : {false, true}) {
            const char *in = linked ? " in a linked folder" : "";
            QTest::addRow("file%s", in) << "file" << linked << true;
            QTest::addRow("link to a file inside%s", in) << "inside" << linked << true;
            QTest::addRow("link to a file outside%s", in) << "outside" << linked << false;
            QTest::addRow("dangling link%s", in) << "dangling" << linked << false;
            QTest::addRow("folder%s", in) << "folder" << linked << false;
            QTest::addRow("FIFO%s", in) << "fifo" << linked << false;
            QTest::addRow("none%s", in) << "none" << linked << false;
        }
    }

    // Sets up one recording whose transcript and summary are of one kind, optionally with the
    // whole folder reached through a link, and checks that listing and get_summary agree on what
    // counts.
    void filesByKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, linkedFolder);
        QFETCH(bool, counts);
        const QString id = QStringLiteral("2025-03-07_090000");
        addRecording(id, QStringLiteral("いろいろなファイル"), QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
        const QString folder = root + u'/' + id;
        // A hidden folder inside the recordings folder, used as the real home of the recording
        // when the folder is a link.
        const QString store = root + QStringLiteral("/.store");
        // Beside the recordings folder rather than in it, so a link to it points out of the
        // library.
        const QString outside = QFileInfo(root).absolutePath() + QStringLiteral("/outside.txt");
        write(QStringLiteral("2025-03-04_100000"), QStringLiteral("inside.txt"), "inside");
        QFile(outside).open(QIODevice::WriteOnly);
        // The guard runs on every return, including a failed QVERIFY, so rows never leave files
        // that change later rows' results.
        const auto cleanUp = qScopeGuard([&] {
            // The link is removed first when the folder is a link, so removeRecursively then finds
            // nothing to follow into .store; .store is removed by itself on the next line.
            QFile::remove(folder);
            QDir(folder).removeRecursively();
            QDir(store).removeRecursively();
            QFile::remove(outside);
            QFile::remove(root + QStringLiteral("/2025-03-04_100000/inside.txt"));
        });
        // Moves the real folder into .store and links the old path to it, so the recording is
        // reached through a link to a folder that is still inside the recordings folder.
        if (linkedFolder) {
            QDir().mkpath(store);
            // Renaming the folder after addRecording wrote info.json keeps that file, so the
            // recording still lists.
            QVERIFY(QDir().rename(folder, store + u'/' + id));
            QVERIFY(QFile::link(store + u'/' + id, folder));
        }
        // The same kind is made for the transcript and the summary, so both fields of the listing
        // are checked with one setup.
        const QStringList names = {QStringLiteral("transcript.txt"), summaryFileName(QStringLiteral("議事録"))};
        for (const QString &name : names) {
            const QString path = folder + u'/' + name;
            if (kind == "file")
                write(id, name, "text");
            else if (kind == "inside")
                QVERIFY(QFile::link(root + QStringLiteral("/2025-03-04_100000/inside.txt"), path));
            else if (kind == "outside")
                QVERIFY(QFile::link(outside, path));
            else if (kind == "dangling")
                QVERIFY(QFile::link(folder + QStringLiteral("/gone"), path));
            else if (kind == "folder")
                QVERIFY(QDir().mkpath(path));
            else if (kind == "fifo")
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        // get_summary without a template on this recording is expected to answer with the list of
        // templates it has, which must equal what the listing says.
        const auto replies = session({call(1, "list_recordings", {{"limit", 1}}), call(2, "get_summary", {{"id", id}})});
        const QJsonObject listed = toolResult(byId(replies, 1)).first.toArray().at(0).toObject();
        QCOMPARE(listed.value("id").toString(), id);
        // Only a regular file, or a link to one inside the recordings folder, counts as a
        // transcript.
        QCOMPARE(listed.value("hasTranscript").toBool(), counts);
        const QVariantList summaries = counts ? QVariantList{QStringLiteral("議事録")} : QVariantList{};
        QCOMPARE(listed.value("summaries").toArray().toVariantList(), summaries);
        // An empty list is expected in every case that does not count, including the FIFO, which
        // must not be opened in a way that blocks.
        QCOMPARE(toolResult(byId(replies, 2)).first.toObject().value("templates").toArray().toVariantList(), summaries);
    }

    // One call returns at most 200 recordings, however many are asked for;
    // "offset" reads on from there.
    void boundedListAndOffset()
    {
        // `made` is filled before each recording is written, so the guard removes even a recording
        // whose write failed.
        QStringList made;
        const auto cleanUp = qScopeGuard([&] {
            for (const QString &id : made)
                QDir(root + u'/' + id).removeRecursively();
        });
        // A minute apart from this start, all 250 recordings are older than the two fixture
        // recordings.
        const QDateTime base(QDate(2024, 1, 1), QTime(9, 0));
        for (int i = 0; i < 250; ++i) {
            const QDateTime date = base.addSecs(i * 60);
            made << date.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
            addRecording(made.last(), QStringLiteral("会議 %1").arg(i), date);
        }
        // 250 made plus the two fixture recordings; the broken folder never counts and earlier
        // slots removed their own recordings.
        const int all = 250 + 2;
        const auto replies = session({
            call(1, "list_recordings", {{"limit", 10000}}),
            call(2, "list_recordings", {{"limit", 10000}, {"offset", 200}}),
            call(3, "list_recordings", {{"limit", 1}, {"offset", all - 1}}),
            call(4, "list_recordings", {{"offset", all}}),
            call(5, "list_recordings", {{"offset", 1e300}}),
            call(6, "search_recordings", {{"query", "会議"}, {"limit", 10000}}),
        });
        const QJsonArray first = toolResult(byId(replies, 1)).first.toArray();
        const QJsonArray rest = toolResult(byId(replies, 2)).first.toArray();
        // limit 10000 is clipped to 200, not refused.
        QCOMPARE(first.size(), 200);
        QCOMPARE(rest.size(), all - 200);
        // Index 0 and 1 are the two fixture recordings, so index 2 is the newest made one, the
        // last in `made`.
        QCOMPARE(first.at(2).toObject().value("id").toString(), made.last()); // after the two of 2025
        QCOMPARE(rest.last().toObject().value("id").toString(), made.first());
        QCOMPARE(toolResult(byId(replies, 3)).first.toArray().at(0).toObject().value("id").toString(), made.first());
        QCOMPARE(toolResult(byId(replies, 4)).first.toArray().size(), 0);
        // An offset of 1e300 is far past the end and must give an empty list, not an error or an
        // overflow.
        QCOMPARE(toolResult(byId(replies, 5)).first.toArray().size(), 0);
        // Search is clipped to 200 as well, although all 252 titles or transcripts need not match;
        // 250 titles hold the term.
        QCOMPARE(toolResult(byId(replies, 6)).first.toArray().size(), 200);

        const auto declared = session({request(1, "tools/list")});
        for (const QJsonValue &tool : byId(declared, 1).value("result").toObject().value("tools").toArray()) {
            const QJsonObject limit =
                tool.toObject().value("inputSchema").toObject().value("properties").toObject().value("limit").toObject();
            // Recordings come 200 at a time; a text 200,000 characters at a time.
            const int most = tool.toObject().value("name").toString().endsWith("_recordings") ? 200 : 200000;
            QCOMPARE(limit.value("maximum").toInt(), most);
            QVERIFY(limit.value("description").toString().contains(QStringLiteral("最大 %1").arg(most)));
        }
    }

    // A part of a text ends after a line break in its second half, or else at
    // the limit, never inside a surrogate pair; the next part starts there.
    void textInParts_data()
    {
        // The transcript written by textInParts is 28 UTF-16 units; rows read parts of it with
        // offsets and limits counted in those units.
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QJsonValue>("nextOffset"); // undefined at the end
        const QString id = QStringLiteral("2025-03-05_090000");
        // An undefined nextOffset means the key is absent, which is what the last part of a text
        // returns.
        const QJsonValue end(QJsonValue::Undefined);
        // "[00:00] 😀😀😀\n" is 15 units, "[00:01] 雑談です\n" 13.
        QTest::newRow("whole") << QJsonObject{{"id", id}} << "[00:00] 😀😀😀\n[00:01] 雑談です\n" << end;
        // With limit 20 the second half is units 10 to 20; the line break at unit 14 lies there,
        // so the part ends after it at 15.
        QTest::newRow("to a line break") << QJsonObject{{"id", id}, {"limit", 20}} << "[00:00] 😀😀😀\n" << QJsonValue(15);
        QTest::newRow("from there") << QJsonObject{{"id", id}, {"offset", 15}, {"limit", 20}} << "[00:01] 雑談です\n"
                                    << end;
        // With limit 10 the second half is units 5 to 10 and holds no line break, so the part ends
        // at the limit, after the first emoji.
        QTest::newRow("no line break in the second half")
            << QJsonObject{{"id", id}, {"limit", 10}} << "[00:00] 😀" << QJsonValue(10);
        // "[00:00] " is 8 units and the first emoji is units 8 and 9; limit 9 would cut between
        // them, so the part ends at 8.
        QTest::newRow("cut between a pair") << QJsonObject{{"id", id}, {"limit", 9}} << "[00:00] " << QJsonValue(8);
        // Ending at 9 would split the pair, so the part grows to 10 and holds the whole emoji.
        QTest::newRow("one unit, a pair") << QJsonObject{{"id", id}, {"offset", 8}, {"limit", 1}} << "😀"
                                          << QJsonValue(10);
        // Offset 9 lies inside the first emoji, so the part starts at 8 and still ends at 10.
        QTest::newRow("offset inside a pair") << QJsonObject{{"id", id}, {"offset", 9}, {"limit", 2}} << "😀"
                                              << QJsonValue(10);
        // An offset past the end gives an empty part and no nextOffset, not an error.
        QTest::newRow("offset past the end") << QJsonObject{{"id", id}, {"offset", 1000}} << "" << end;
    }

    // Writes a transcript holding surrogate pairs into the second fixture recording, reads one
    // part, and puts the fixture transcript back afterwards.
    void textInParts()
    {
        QFETCH(QJsonObject, args);
        QFETCH(QString, part);
        QFETCH(QJsonValue, nextOffset);
        const QString id = args.value("id").toString();
        write(id, QStringLiteral("transcript.txt"), "[00:00] 😀😀😀\n[00:01] 雑談です\n");
        // The guard restores the text later slots expect, even when a check fails.
        const auto restore = qScopeGuard([&] { write(id, QStringLiteral("transcript.txt"), "[00:00] 自分：雑談です\n"); });
        const auto [value, isError] = toolResult(byId(session({call(1, "get_transcript", args)}), 1));
        QVERIFY(!isError);
        const QJsonObject o = value.toObject();
        QCOMPARE(o.value("transcript").toString(), part);
        // totalLength is 15 + 13 = 28 units whatever part was asked for.
        QCOMPARE(o.value("totalLength").toInt(), 28);
        QCOMPARE(o.value("nextOffset"), nextOffset);
    }

    // What a recording holds may be as large as the read limits allow, or
    // there may be very many: each answer comes within seconds, as valid
    // JSON, on a line a client takes whole.
    void hostileRecordings_data()
    {
        // Each row fills one recording with oversized or unreadable content and checks that one
        // call answers within 30 seconds, on a line no longer than maxBytes.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qsizetype>("maxBytes");
        QTest::addColumn<QString>("expected"); // found in the tool's text
        QTest::addColumn<bool>("isError");
        const QString id = QStringLiteral("2025-04-01_090000");
        QTest::newRow("a title of control characters near the size limit")
            << "title" << call(1, "list_recordings", {{"limit", 200}}) << qsizetype(8 << 10) << "\\u0001…" << false;
        QTest::newRow("fifty thousand attendees")
            << "attendees" << call(1, "list_recordings", {{"limit", 200}}) << qsizetype(8 << 10) << "\"…\"" << false;
        QTest::newRow("one line of 30 MB, a letter with marks")
            << "marks" << call(1, "search_recordings", {{"query", "見積もり"}}) << qsizetype(8 << 10) << "見積もり" << false;
        // From offset 5,000,000 the answer must report a nextOffset of 5,010,000, so the part
        // holds 10,000 units.
        QTest::newRow("a transcript of 31 MB, read from the middle")
            << "transcript" << call(1, "get_transcript", {{"id", id}, {"offset", 5000000}}) << qsizetype(300 << 10)
            << "\"nextOffset\": 5010000" << false;
        // A limit of 1e9 is clipped to the text maximum of 200,000, which the nextOffset shows.
        QTest::newRow("a summary of 31 MB, the most at once")
            << "summary" << call(1, "get_summary", {{"id", id}, {"limit", 1e9}}) << qsizetype(3 << 20)
            << "\"nextOffset\": 200000" << false;
        // Searching 10,000 recordings for a missing term must come back as an empty array within
        // the 30-second wait of next().
        QTest::newRow("ten thousand recordings searched for nothing")
            << "many" << call(1, "search_recordings", {{"query", "どこにもない言葉"}}) << qsizetype(200) << "[\n]" << false;
        // The listing from offset 9,900 must reach the oldest recording made, whose id is in the
        // expected text.
        QTest::newRow("ten thousand recordings listed")
            << "many" << call(1, "list_recordings", {{"limit", 10000}, {"offset", 9900}}) << qsizetype(200 << 10)
            << "2024-01-01_090000" << false;
        // Links out of the recordings folder and files that never end are not
        // read: the words only they hold are not found.
        const QByteArray secret = call(1, "search_recordings", {{"query", "外の秘密"}});
        // "[\n]" is an empty array as the server writes it, so none of these hidden files were
        // read.
        QTest::newRow("memo linked to a file outside") << "memo outside" << secret << qsizetype(200) << "[\n]" << false;
        QTest::newRow("transcript linked to /dev/zero") << "zero" << secret << qsizetype(200) << "[\n]" << false;
        QTest::newRow("summary a FIFO") << "fifo" << secret << qsizetype(200) << "[\n]" << false;
        // Clipped fields of control characters, six bytes each once escaped:
        // too much for one answer, which says how to ask for less.
        QTest::newRow("two hundred recordings crowded with control characters")
            << "crowded" << call(1, "list_recordings", {{"limit", 200}}) << qsizetype(1 << 10) << "limit を小さく"
            << true;
    }

    // Builds the recording a row asks for, sends one request on a fresh client and checks timing,
    // size, error flag, JSON validity and the expected text.
    void hostileRecordings()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, line);
        QFETCH(qsizetype, maxBytes);
        QFETCH(QString, expected);
        QFETCH(bool, isError);
        // The large recording is always made; crowded and many rows add their ids so the guard
        // removes them too.
        QStringList made{QStringLiteral("2025-04-01_090000")};
        const auto cleanUp = qScopeGuard([&] {
            for (const QString &id : made)
                QDir(root + u'/' + id).removeRecursively();
        });
        Recording r;
        r.id = made.first();
        r.title = QStringLiteral("大きな録音");
        r.date = QDateTime(QDate(2025, 4, 1), QTime(9, 0));
        r.duration = 60;
        r.audioName = QStringLiteral("audio.m4a");
        const QByteArray bigLine = "[00:00] 相手：見積もりの話です\n";
        // Whole lines repeated to about 31 MiB, (31 << 20) / 42 copies of the 42-byte line, so no
        // copy is cut.
        const QByteArray bigText = bigLine.repeated((31 << 20) / bigLine.size());
        // Title and attendee rows only change info.json, written below; the text rows write their
        // files here.
        if (kind == "title")
            r.title = QString(150000, QChar(1));
        else if (kind == "attendees")
            r.attendees = QStringList(50000, QStringLiteral("a@x.jp"));
        else if (kind == "marks")
            write(r.id, "transcript.txt", "[00:00] 見積もり a" + QByteArray("\xcc\x81").repeated(15 << 20) + '\n');
        else if (kind == "transcript")
            write(r.id, "transcript.txt", bigText);
        else if (kind == "summary")
            write(r.id, summaryFileName(QStringLiteral("議事録")), bigText);
        // The outside file is removed by its own guard even for rows that never create it, which
        // QFile::remove tolerates.
        const QString outside = QFileInfo(root).absolutePath() + QStringLiteral("/outside.txt");
        const auto removeOutside = qScopeGuard([&] { QFile::remove(outside); });
        if (kind == "memo outside") {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("外の秘密") > 0);
            QDir().mkpath(root + u'/' + r.id);
            QVERIFY(QFile::link(outside, root + u'/' + r.id + QStringLiteral("/memo.txt")));
        } else if (kind == "zero") {
            QDir().mkpath(root + u'/' + r.id);
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), root + u'/' + r.id + QStringLiteral("/transcript.txt")));
        } else if (kind == "fifo") {
            QDir().mkpath(root + u'/' + r.id);
            const QString fifo = root + u'/' + r.id + u'/' + summaryFileName(QStringLiteral("議事録"));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        }
        // 200 recordings, each with title, calendar title and 30 attendees and 30 tags of 300
        // control characters; escaped at six bytes each, one page of them would be far over the
        // answer bound.
        if (kind == "crowded") {
            const QDateTime base(QDate(2024, 1, 1), QTime(9, 0));
            for (int i = 0; i < 200; ++i) {
                Recording crowded = r;
                crowded.date = base.addSecs(i * 60);
                crowded.id = crowded.date.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
                // emplace returns the new calendar title, so the title and calendar title hold the
                // same text.
                crowded.title = crowded.calendarTitle.emplace(QString(300, QChar(1)));
                // Attendees and tags get the same 30 entries of a different control character than
                // the title uses.
                crowded.attendees = crowded.tags = QStringList(30, QString(300, QChar(2)));
                made << crowded.id;
                write(crowded.id, "info.json", *crowded.encode());
            }
        }
        // 10,000 recordings a minute apart, all older than the fixture recordings and this row's
        // recording.
        if (kind == "many") {
            const QDateTime base(QDate(2024, 1, 1), QTime(9, 0));
            for (int i = 0; i < 10000; ++i) {
                const QDateTime date = base.addSecs(i * 60);
                made << date.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
                addRecording(made.last(), QStringLiteral("会議 %1").arg(i), date);
            }
        }
        const QByteArray info = *r.encode();
        // info.json is kept under 1 MiB (1,048,576 bytes), so the oversized title and attendee
        // rows stay a large file rather than an unreadable one.
        QVERIFY(info.size() < (1 << 20));
        write(r.id, "info.json", info);

        // A fresh client after all files are in place, so the server sees the folder complete.
        Client client;
        client.send(line + '\n');
        const auto reply = client.next(30000);
        QVERIFY2(reply, "no answer in 30 s");
        // lastLineBytes includes the line break; the number is printed when the bound is crossed.
        QVERIFY2(client.lastLineBytes <= maxBytes, QByteArray::number(client.lastLineBytes).constData());
        const QJsonObject result = reply->toObject().value("result").toObject();
        QCOMPARE(result.value("isError").toBool(), isError);
        const QString text = result.value("content").toArray().at(0).toObject().value("text").toString();
        QJsonParseError parsed;
        QJsonDocument::fromJson(text.toUtf8(), &parsed);
        // A successful answer's text must be valid JSON; the refused listing instead carries prose
        // that is not JSON.
        QCOMPARE(parsed.error == QJsonParseError::NoError, !isError);
        // On failure only a 300-character slice of the text is printed, since the whole may be
        // very large.
        QVERIFY2(text.contains(expected), qPrintable(text.left(1500).right(300)));
    }

    // Ids that do not name a recording: unknown, path-like, empty, not a string or missing. Each
    // must give a tool error.
    void badIds_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QJsonValue>("id");
        QTest::newRow("unknown") << "get_summary" << QJsonValue("2024-01-01_000000");
        QTest::newRow("parent") << "get_transcript" << QJsonValue("..");
        QTest::newRow("path") << "get_transcript" << QJsonValue("../recordings/2025-03-04_100000");
        QTest::newRow("dot") << "get_summary" << QJsonValue(".");
        QTest::newRow("not a recording") << "get_summary" << QJsonValue("broken");
        QTest::newRow("empty") << "get_transcript" << QJsonValue("");
        QTest::newRow("number") << "get_transcript" << QJsonValue(3);
        QTest::newRow("missing") << "get_summary" << QJsonValue();
    }

    // A tool error is expected, not a protocol error, for every bad id, with a non-empty message.
    void badIds()
    {
        QFETCH(QString, tool);
        QFETCH(QJsonValue, id);
        QJsonObject args;
        // A default QJsonValue is null, so the missing row sends arguments without an id at all.
        if (!id.isUndefined() && !id.isNull())
            args.insert("id", id);
        const auto replies = session({call(1, tool, args)});
        const QJsonObject reply = byId(replies, 1);
        // The answer has a result with isError set, not a JSON-RPC error object.
        QVERIFY(!reply.contains("error")); // a tool error, not a protocol error
        const auto [value, isError] = toolResult(reply);
        QVERIFY(isError);
        QVERIFY(!value.toString().isEmpty());
    }
};

// Runs the tests in the isolated environment from test_env.h with a QCoreApplication, since
// nothing here needs a display.
HARKLOG_TEST_MAIN(TestQuorvixMcp)
#include "test_quorvix_mcp.moc"
