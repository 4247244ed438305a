// Notion pages and the Slack webhook against a loopback HTTPS server, with the
// token and the webhook address in the session's gnome-keyring.
#include <QCoro/QCoroTask>
#include "https_server.h"
#include "test_env.h"

#include "common/json.h"
#include "platform/http/http_strings.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences.h"
#include "sharing/endpoints.h"
#include "sharing/notion.h"
#include "sharing/sharing_strings.h"
#include "sharing/slack.h"
#include "platform/preference_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

using namespace harklog;
using namespace harklog::sharing;
using harklog::test::HttpsServer;
namespace S = harklog::strings::sharing;

namespace {

const QByteArray token = "secret_TOKEN123";
// The database id as it appears in request paths. init stores the hyphenated 8-4-4-4-12 form in
// preferences, and the hyphens are dropped to get these 32 characters.
const QByteArray databaseId = "0123456789abcdef0123456789abcdef";

HttpsServer::Reply reply(int status, const QByteArray &body = {},
                         const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    HttpsServer::Reply r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    return r;
}

// A fixed recording: the time is 09:07:30 in Asia/Tokyo (UTC+9), and there are two tags.
Recording meeting()
{
    Recording r;
    r.id = QStringLiteral("2024-03-05_090730");
    r.title = QStringLiteral("週次定例");
    r.date = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30), QTimeZone("Asia/Tokyo"));
    r.tags = QStringList{QStringLiteral("営業"), QStringLiteral("議事録")};
    return r;
}

// The whitespace-only lines ("   " and a tab) produce no block, so this summary gives the four
// blocks of blocksJson.
const QString summary = QStringLiteral("# 週次定例\n\n## 決定事項\n- 来週リリース\n   \n\t\n本文です");

// Four usable properties plus one whose type is the number 7 rather than a string. The happy-path
// test still succeeds, so an unknown or ill-typed property is ignored as long as a title property
// exists.
const QByteArray fullSchema = "{\"object\":\"database\",\"properties\":{"
                              "\"名前\":{\"id\":\"title\",\"type\":\"title\",\"title\":{}},"
                              "\"日付\":{\"id\":\"a\",\"type\":\"date\",\"date\":{}},"
                              "\"タグ\":{\"id\":\"b\",\"type\":\"multi_select\"},"
                              "\"メモ\":{\"id\":\"c\",\"type\":\"rich_text\"},"
                              "\"変\":{\"id\":\"d\",\"type\":7}}}";

// Expected page children in compact JSON with keys in alphabetical order. Going by the summary: #
// gives heading_2, ## gives heading_3, - gives bulleted_list_item, and any other line gives a
// paragraph.
const QByteArray blocksJson =
    "\"children\":["
    "{\"heading_2\":{\"rich_text\":[{\"text\":{\"content\":\"週次定例\"}}]},\"object\":\"block\",\"type\":\"heading_2\"},"
    "{\"heading_3\":{\"rich_text\":[{\"text\":{\"content\":\"決定事項\"}}]},\"object\":\"block\",\"type\":\"heading_3\"},"
    "{\"bulleted_list_item\":{\"rich_text\":[{\"text\":{\"content\":\"来週リリース\"}}]},\"object\":\"block\","
    "\"type\":\"bulleted_list_item\"},"
    "{\"object\":\"block\",\"paragraph\":{\"rich_text\":[{\"text\":{\"content\":\"本文です\"}}]},\"type\":\"paragraph\"}]";

} // namespace

class TestOutboundHttp : public QObject {
    Q_OBJECT

    Result<QString> notion(const Recording &r = meeting())
    {
        // Runs the coroutine to completion on the test thread's event loop.
        return QCoro::waitFor(createNotionPage(r, summary));
    }
    Result<QString> slack(const QString &text)
    {
        // No channel given, so the message goes through the webhook rather than through Claude.
        return QCoro::waitFor(sendToSlack(text, std::nullopt));
    }
    static void noSecretIn(const QString &message)
    {
        // Error messages must not reveal the server address, a URL scheme, the token, or the
        // webhook path.
        QVERIFY2(!message.contains(QStringLiteral("127.0.0.1")) && !message.contains(QStringLiteral("http"))
                     && !message.contains(QString::fromLatin1(token)) && !message.contains(QStringLiteral("hooks")),
                 qPrintable(message));
    }

private slots:
    void initTestCase()
    {
        // Loopback HTTPS server shared by every test. Notion calls and the accepted webhook prefix
        // both point at it. The 1.5 s timeout keeps the silent-server tests short.
        QVERIFY(m_server.start());
        Endpoints e;
        e.notionApi = m_server.url(QStringLiteral("/"));
        e.slackWebhookPrefix = m_server.url(QStringLiteral("/hooks/")).toString();
        e.timeoutMs = 1500;
        setEndpoints(e);
    }

    void init()
    {
        // Each test starts with no recorded requests, a default handler, and the token and webhook
        // stored in the session keyring.
        m_server.clearRequests();
        m_server.setHandler({});
        QVERIFY(keychain::write(keychain::notionTokenAccount, QString::fromLatin1(token)).ok());
        QVERIFY(keychain::setSlackWebhookURL(m_server.url(QStringLiteral("/hooks/T1/B2/xyz")).toString()).ok());
        // Stored hyphenated on purpose: the requests must come out with the 32-character form.
        Preferences::instance().setValue(prefs::notionDatabase, QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));
        Preferences::instance().remove(prefs::slackChannel);
    }

    void cleanupTestCase()
    {
        (void)keychain::write(keychain::notionTokenAccount, std::nullopt);
        (void)keychain::setSlackWebhookURL(QString());
    }

    // --- Notion

    void notionPageExactRequests()
    {
        m_server.setHandler([](const HttpsServer::Request &r) {
            // GET reads the database schema; anything else is the page create.
            return r.method == "GET" ? reply(200, fullSchema) : reply(200, "{\"object\":\"page\"}");
        });
        const auto result = notion();
        QVERIFY(result.ok());
        QCOMPARE(result.value(), S::notionPageCreated);

        // Exactly two calls, in order: the schema read, then the page create.
        QCOMPARE(m_server.requests().size(), 2);
        const auto &read = m_server.requests().at(0);
        QCOMPARE(read.method, QByteArray("GET"));
        QCOMPARE(read.target, "/v1/databases/" + databaseId);
        QCOMPARE(read.headers.value("authorization"), "Bearer " + token);
        QCOMPARE(read.headers.value("notion-version"), QByteArray("2022-06-28"));

        const auto &create = m_server.requests().at(1);
        QCOMPARE(create.method, QByteArray("POST"));
        QCOMPARE(create.target, QByteArray("/v1/pages"));
        QCOMPARE(create.headers.value("authorization"), "Bearer " + token);
        QCOMPARE(create.headers.value("notion-version"), QByteArray("2022-06-28"));
        QCOMPARE(create.headers.value("content-type"), QByteArray("application/json"));
        // Top-level keys in order: children, parent, properties. Only title, date and multi_select
        // properties are filled; the rich_text and odd-typed ones are left out. The date is sent
        // in UTC: 09:07:30 at +09:00 becomes 00:07:30Z.
        QCOMPARE(create.body, "{" + blocksJson + ",\"parent\":{\"database_id\":\"" + databaseId + "\"},\"properties\":{"
                                  "\"タグ\":{\"multi_select\":[{\"name\":\"営業\"},{\"name\":\"議事録\"}]},"
                                  "\"名前\":{\"title\":[{\"text\":{\"content\":\"週次定例\"}}]},"
                                  "\"日付\":{\"date\":{\"start\":\"2024-03-05T00:07:30Z\"}}}}");
    }

    void notionPageOnlyWhatTheSchemaHas()
    {
        // No date or tag property; and a recording without tags never sends any.
        m_server.setHandler([](const HttpsServer::Request &r) {
            // A schema with only a title property, under another name: the title goes there and no
            // date or tags are sent.
            return r.method == "GET" ? reply(200, "{\"properties\":{\"件名\":{\"type\":\"title\"}}}") : reply(200);
        });
        QVERIFY(notion().ok());
        QVERIFY(m_server.requests().at(1).body.endsWith(
            "\"properties\":{\"件名\":{\"title\":[{\"text\":{\"content\":\"週次定例\"}}]}}}"));

        m_server.clearRequests();
        m_server.setHandler([](const HttpsServer::Request &r) { return reply(200, r.method == "GET" ? fullSchema : ""); });
        Recording untagged = meeting();
        // Tags reset to empty means no multi_select at all, while the date still goes out.
        untagged.tags.reset();
        QVERIFY(notion(untagged).ok());
        QVERIFY(!m_server.requests().at(1).body.contains("multi_select"));
        QVERIFY(m_server.requests().at(1).body.contains("\"日付\":{\"date\""));
    }

    // Bodies that Notion's request limits would refuse come out inside them;
    // what was already inside is sent as before.
    void notionBodyWithinLimits_data()
    {
        // Each row gives an input title, tags and summary, and what should be sent for them.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentTitle");
        QTest::addColumn<QStringList>("sentTags");
        QTest::addColumn<int>("blocks"); // -1: as many as fit in the body
        QTest::addColumn<QString>("lastBlock");

        const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // 11 UTF-16 units
        const QStringList tags = meeting().tags.value();
        // 1900 family emoji make 20,900 UTF-16 units on one line. The heading plus one paragraph
        // gives 2 blocks. The paragraph is cut to 2000 / 11 = 181 whole emoji (1991 units), never
        // splitting one.
        QTest::newRow("a line of 1900 family emoji")
            << meeting().title << tags << QStringLiteral("# 週次定例\n") + family.repeated(1900) << meeting().title << tags
            << 2 << family.repeated(2000 / 11);
        // A title over the limit is cut to 1900 characters; the body blocks are unchanged.
        QTest::newRow("a 2,100-character title")
            << QStringLiteral("議").repeated(2100) << tags << summary << QStringLiteral("議").repeated(1900) << tags << 4
            << QStringLiteral("本文です");
        // The 120-character tag (5 + 115) is cut to 100 (5 + 95), and its comma is replaced by 、.
        // The short tag passes through unchanged.
        QTest::newRow("a tag of 120 characters with a comma")
            << meeting().title << QStringList{QStringLiteral("営業,東京") + QStringLiteral("x").repeated(115), QStringLiteral("議事録")}
            << summary << meeting().title
            << QStringList{QStringLiteral("営業、東京") + QStringLiteral("x").repeated(95), QStringLiteral("議事録")} << 4
            << QStringLiteral("本文です");
        QStringList longLines;
        for (int i = 0; i < 100; ++i)
            longLines << QStringLiteral("あ").repeated(2000);
        // Each line is cut to 1900 characters. A hundred such blocks would be over the
        // 500,000-byte body limit, so trailing blocks are dropped.
        QTest::newRow("100 lines of 2,000 Japanese characters")
            << meeting().title << tags << longLines.join(u'\n') << meeting().title << tags << -1
            << QStringLiteral("あ").repeated(1900);
        // CRLF line ends give the same four blocks as LF; this is checked by the exact prefix at
        // the end of the test.
        QTest::newRow("a CRLF summary")
            << meeting().title << tags << QStringLiteral("# 週次定例\r\n\r\n## 決定事項\r\n- 来週リリース\r\n \r\n本文です\r\n")
            << meeting().title << tags << 4 << QStringLiteral("本文です");
    }
    void notionBodyWithinLimits()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, tags);
        QFETCH(QString, text);
        QFETCH(QString, sentTitle);
        QFETCH(QStringList, sentTags);
        QFETCH(int, blocks);
        QFETCH(QString, lastBlock);
        m_server.setHandler([](const HttpsServer::Request &r) { return reply(200, r.method == "GET" ? fullSchema : "{}"); });
        Recording r = meeting();
        r.title = title;
        r.tags = tags;
        QVERIFY(QCoro::waitFor(createNotionPage(r, text)).ok());
        const QByteArray body = m_server.requests().at(1).body;
        // The whole POST body must stay under 500,000 bytes.
        QVERIFY2(body.size() < 500 * 1000, QByteArray::number(body.size()).constData());

        const QJsonObject page = QJsonDocument::fromJson(body).object();
        const QJsonObject properties = page[QStringLiteral("properties")].toObject();
        QCOMPARE(properties[QStringLiteral("名前")][QStringLiteral("title")][0][QStringLiteral("text")][QStringLiteral("content")]
                     .toString(),
                 sentTitle);
        QStringList names;
        for (const QJsonValue &option : properties[QStringLiteral("タグ")][QStringLiteral("multi_select")].toArray())
            names << option[QStringLiteral("name")].toString();
        QCOMPARE(names, sentTags);

        const QJsonArray children = page[QStringLiteral("children")].toArray();
        for (const QJsonValue &block : children) {
            const QString type = block[QStringLiteral("type")].toString();
            const QString content = block[type][QStringLiteral("rich_text")][0][QStringLiteral("text")][QStringLiteral("content")].toString();
            // No block text over 2000 UTF-16 units, and none left ending in a carriage return.
            QVERIFY(content.size() <= 2000);
            QVERIFY(!content.endsWith(u'\r'));
        }
        if (blocks >= 0) {
            QCOMPARE(children.size(), blocks);
        } else {
            // Left out only because the next block would not have fit.
            QVERIFY(children.size() < 100);
            // Uses the last block's size as the size of the next one, since all lines are alike.
            // Adding it, plus a comma, would reach the limit, so blocks were dropped only for lack
            // of room.
            QVERIFY(body.size() + 1 + json::compact(children.last().toObject()).value().size() >= 500 * 1000);
        }
        const QJsonValue last = children.last();
        const QString lastType = last[QStringLiteral("type")].toString();
        QCOMPARE(last[lastType][QStringLiteral("rich_text")][0][QStringLiteral("text")][QStringLiteral("content")].toString(),
                 lastBlock);
        // For CRLF input, the bytes must match the LF summary's blocks exactly.
        if (QByteArray(QTest::currentDataTag()) == "a CRLF summary")
            QVERIFY(body.startsWith("{" + blocksJson + ","));
    }

    void notionFailures_data()
    {
        // Any schema status but 200, even 201, is unreadable. A non-JSON answer has its own
        // message. Each wrong shape fails after one request. A failed page create shows the prefix
        // plus the start of the answer, after two requests.
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<QByteArray>("schema");
        QTest::addColumn<int>("pageStatus");
        QTest::addColumn<QByteArray>("pageBody");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        const QString unreadable = S::notionDatabaseUnreadable;
        QTest::newRow("database 404") << 404 << QByteArray("{}") << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("database 500") << 500 << fullSchema << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("database 201") << 201 << fullSchema << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0 << QByteArray() << S::notionAnswerNotJson << 1;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("array") << 200 << QByteArray("[1]") << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("properties not an object")
            << 200 << QByteArray("{\"properties\":[]}") << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("a property not an object")
            << 200 << QByteArray("{\"properties\":{\"a\":{\"type\":\"title\"},\"b\":1}}") << 0 << QByteArray() << unreadable << 1;
        QTest::newRow("no title property")
            << 200 << QByteArray("{\"properties\":{\"a\":{\"type\":\"date\"}}}") << 0 << QByteArray() << unreadable << 1;
        // 300 x's: only the first 160 bytes of the answer go into the message.
        const QByteArray longError = "{\"message\":\"" + QByteArray(300, 'x') + "\"}";
        QTest::newRow("page 400 shows the start of the answer")
            << 200 << fullSchema << 400 << longError
            << S::notionPageFailedPrefix + QString::fromLatin1(longError.left(160)) << 2;
        QTest::newRow("page 201") << 200 << fullSchema << 201 << QByteArray("{\"ok\":1}")
                                  << S::notionPageFailedPrefix + QStringLiteral("{\"ok\":1}") << 2;
        // An answer that is not UTF-8 adds nothing after the prefix.
        QTest::newRow("page 500, answer not UTF-8")
            << 200 << fullSchema << 500 << QByteArray("\xff\xfe") << S::notionPageFailedPrefix << 2;
    }
    void notionFailures()
    {
        QFETCH(int, readStatus);
        QFETCH(QByteArray, schema);
        QFETCH(int, pageStatus);
        QFETCH(QByteArray, pageBody);
        QFETCH(QString, message);
        QFETCH(int, requests);
        m_server.setHandler([=](const HttpsServer::Request &r) {
            return r.method == "GET" ? reply(readStatus, schema) : reply(pageStatus, pageBody);
        });
        const auto result = notion();
        QVERIFY(!result.ok());
        QCOMPARE(result.error().domain, QStringLiteral("Outbound"));
        QCOMPARE(result.error().message, message);
        QCOMPARE(m_server.requests().size(), requests);
    }

    void notionSettingsMissing()
    {
        // An empty token counts as no token.
        QVERIFY(keychain::write(keychain::notionTokenAccount, QString()).ok());
        auto result = notion();
        QCOMPARE(result.error().message, S::notionNoToken);

        QVERIFY(keychain::write(keychain::notionTokenAccount, QString::fromLatin1(token)).ok());
        // With hyphens removed this leaves 31 characters, one short of 32. It is refused before
        // any request is made.
        Preferences::instance().setValue(prefs::notionDatabase, QStringLiteral("0123456789abcdef-0123456789abcde-"));
        result = notion();
        QCOMPARE(result.error().message, S::notionNoDatabase);
        QVERIFY(m_server.requests().isEmpty());

        // Whatever is pasted stays one path segment of the database request.
        m_server.setHandler([](const HttpsServer::Request &) { return reply(404); });
        // Slash, question mark and equals sign are percent-encoded, so the pasted value stays one
        // path segment and cannot reach another endpoint.
        Preferences::instance().setValue(prefs::notionDatabase, QStringLiteral("../pages?x=0123456789abcdef0123456789"));
        result = notion();
        QCOMPARE(result.error().message, S::notionDatabaseUnreadable);
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().at(0).target, QByteArray("/v1/databases/..%2Fpages%3Fx%3D0123456789abcdef0123456789"));
    }

    void notionRedirectsKeepToTheHost()
    {
        // Followed on the same host, with the token.
        m_server.setHandler([this](const HttpsServer::Request &r) {
            // Only the schema read is redirected. The run makes three requests: GET, GET /moved,
            // then POST.
            if (r.target.startsWith("/v1/databases/"))
                return reply(307, {}, {{"Location", m_server.url(QStringLiteral("/moved")).toEncoded()}});
            return reply(200, r.method == "GET" ? fullSchema : "{}");
        });
        QVERIFY(notion().ok());
        QCOMPARE(m_server.requests().size(), 3);
        QCOMPARE(m_server.requests().at(1).target, QByteArray("/moved"));
        QCOMPARE(m_server.requests().at(1).headers.value("authorization"), "Bearer " + token);

        // Never to another host: the token stays here.
        m_server.clearRequests();
        // Same port and same machine, but a different host name, so the redirect is not followed
        // and the token is never sent there.
        QUrl elsewhere = m_server.url(QStringLiteral("/moved"));
        elsewhere.setHost(QStringLiteral("localhost"));
        m_server.setHandler([elsewhere](const HttpsServer::Request &r) {
            if (r.target.startsWith("/v1/databases/"))
                return reply(307, {}, {{"Location", elsewhere.toEncoded()}});
            return reply(200, fullSchema);
        });
        const auto result = notion();
        QVERIFY(!result.ok());
        QCOMPARE(m_server.requests().size(), 1);
        noSecretIn(result.error().message);
    }

    void notionTimeout()
    {
        m_server.setHandler([](const HttpsServer::Request &) {
            HttpsServer::Reply r;
            // The server accepts but never answers, so the 1.5 s timeout from initTestCase
            // applies.
            r.silent = true;
            return r;
        });
        const auto result = notion();
        QCOMPARE(result.error().message, strings::http::timedOut);
    }

    // --- Slack webhook

    void webhook_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Only status 200 counts as sent; every other status gives the same failure message.
        QTest::newRow("200") << 200 << S::slackSent;
        QTest::newRow("201 is not 200") << 201 << S::slackWebhookFailed;
        QTest::newRow("404") << 404 << S::slackWebhookFailed;
        QTest::newRow("500") << 500 << S::slackWebhookFailed;
    }
    void webhook()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        m_server.setHandler([status](const HttpsServer::Request &) { return reply(status, "no"); });
        // < and > become &lt; and &gt;, so the channel mention is not sent live. & becomes &amp;,
        // and the line break is escaped as \n in the JSON.
        const auto result = slack(QStringLiteral("*【議事録】*\n<!channel> A&B"));
        QCOMPARE(result.ok() ? result.value() : result.error().message, message);
        QCOMPARE(m_server.requests().size(), 1);
        const auto &got = m_server.requests().first();
        QCOMPARE(got.method, QByteArray("POST"));
        // The path comes from the webhook address stored in the keyring by init.
        QCOMPARE(got.target, QByteArray("/hooks/T1/B2/xyz"));
        QCOMPARE(got.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(got.body, QByteArray("{\"text\":\"*【議事録】*\\n&lt;!channel&gt; A&amp;B\"}"));
    }

    void webhookRedirects()
    {
        // A 307 on https is followed with the same body.
        m_server.setHandler([this](const HttpsServer::Request &r) {
            if (r.target == "/landed")
                return reply(200);
            return reply(307, {}, {{"Location", m_server.url(QStringLiteral("/landed")).toEncoded()}});
        });
        auto result = slack(QStringLiteral("本文"));
        QVERIFY(result.ok());
        QCOMPARE(m_server.requests().size(), 2);
        // The redirect is followed with the same POST body.
        QCOMPARE(m_server.requests().at(1).body, m_server.requests().at(0).body);

        // Never down to plain http.
        HttpsServer plain(false);
        // A plain-http server. A redirect to it must be refused, and the server must get no
        // request.
        QVERIFY(plain.start());
        plain.setHandler([](const HttpsServer::Request &) { return reply(200); });
        const QByteArray target = plain.url(QStringLiteral("/landed")).toEncoded();
        m_server.setHandler([target](const HttpsServer::Request &) { return reply(307, {}, {{"Location", target}}); });
        result = slack(QStringLiteral("本文"));
        QVERIFY(!result.ok());
        QVERIFY(plain.requests().isEmpty());
        noSecretIn(result.error().message);
    }

    void webhookTimeout()
    {
        m_server.setHandler([](const HttpsServer::Request &) {
            HttpsServer::Reply r;
            r.silent = true;
            return r;
        });
        const auto result = slack(QStringLiteral("本文"));
        QCOMPARE(result.error().message, strings::http::timedOut);
    }

    void webhookAddressTestedAsTyped_data()
    {
        QTest::addColumn<QString>("address");
        // Data functions run after initTestCase, so the server's address is already known here.
        const QString good = m_server.url(QStringLiteral("/hooks/T1/B2/xyz")).toString();
        // The address is checked as typed: an upper-case scheme, a leading space, a path with a
        // space, or a path outside the hooks prefix is each refused.
        QTest::newRow("capital scheme") << QString(good).replace(QStringLiteral("https"), QStringLiteral("HTTPS"));
        QTest::newRow("leading space") << u' ' + good;
        QTest::newRow("prefix, but no URL") << good + QStringLiteral("/a b");
        QTest::newRow("other path") << m_server.url(QStringLiteral("/other/T1")).toString();
    }
    void webhookAddressTestedAsTyped()
    {
        QFETCH(QString, address);
        QVERIFY(keychain::setSlackWebhookURL(address).ok());
        const auto result = slack(QStringLiteral("本文"));
        QCOMPARE(result.error().message, S::slackNotConfigured);
        // A refused address is never contacted.
        QVERIFY(m_server.requests().isEmpty());
    }

    void webhookFromOldPreference()
    {
        // With no webhook in the keyring, the address stored in the older preference is used.
        QVERIFY(keychain::setSlackWebhookURL(QString()).ok());
        Preferences::instance().setValue(prefs::slackWebhook,
                                         m_server.url(QStringLiteral("/hooks/old")).toString());
        m_server.setHandler([](const HttpsServer::Request &) { return reply(200); });
        QCOMPARE(slack(QStringLiteral("本文")).value(), S::slackSent);
        QCOMPARE(m_server.requests().at(0).target, QByteArray("/hooks/old"));
        // Removed so later tests only see the keyring address.
        Preferences::instance().remove(prefs::slackWebhook);
    }

private:
    // One server for the whole run, started in initTestCase; its handler and request log are reset
    // in init.
    HttpsServer m_server;
};

HARKLOG_TEST_MAIN(TestOutboundHttp)
#include "test_outbound_http.moc"
