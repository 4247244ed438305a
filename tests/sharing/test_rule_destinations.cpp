// A rule run through the real Slack, Notion and webhook senders: the loopback
// HTTPS server stands in for Slack, Notion and the webhook, the fake `claude`
// script for the Slack connector, the test session's keyring for the secrets.
#include "sharing/automation_rule.h"
#include "sharing/rule_runner.h"
#include "sharing/endpoints.h"
#include "sharing/rule_webhook.h"
#include "sharing/slack.h"
#include "platform/preference_keys.h"

#include "platform/keychain/keychain.h"
#include "platform/preferences.h"

#include "fake_claude.h"
#include "https_server.h"
#include "test_env.h"

using namespace harklog;

namespace {

// A 32-character database id, stored in preferences. Notion's database lookup goes to a path under
// "/v1/databases/".
const QByteArray notionDatabase = "0123456789abcdef0123456789abcdef";

// The same recording feeds both the run and the expectations, which rebuild slackMessage from it
// to compare request bodies.
Recording recording()
{
    Recording r;
    r.id = QStringLiteral("2026-03-02_090000");
    r.title = QStringLiteral("週次定例");
    r.date = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 5), Qt::LocalTime);
    r.duration = 1800;
    r.audioName = QStringLiteral("audio.m4a");
    r.tags = QStringList{QStringLiteral("顧客")};
    return r;
}

// Turns on the Slack webhook, the Slack channel C0123, the rule webhook and Notion, so one run
// reaches every sender.
AutomationRule allFour(const QString &webhookURL)
{
    AutomationRule rule = AutomationRule::make();
    rule.toSlackWebhook = true;
    rule.slackChannelID = QStringLiteral("C0123");
    rule.webhookURL = webhookURL;
    rule.toNotion = true;
    return rule;
}

} // namespace

class TestRuleDestinations : public QObject {
    Q_OBJECT

    test::HttpsServer m_server{true};
    // Status per path prefix; anything not listed answers 200.
    QMap<QByteArray, int> m_status;

    // The path lies under "/slack/", which initTestCase sets as the webhook prefix. "SECRET" lets
    // everyDestinationFailing check that no line exposes it.
    QString slackWebhook() const { return m_server.url(QStringLiteral("/slack/T1/B1/SECRET")).toString(); }
    QString ruleWebhook() const { return m_server.url(QStringLiteral("/hook/SECRET?token=SECRET")).toString(); }

    // Each entry is the method plus the path up to its second '/'. For example,
    // "/v1/databases/0123…" gives "GET /v1/" and "/slack/T1/B1/SECRET" gives "POST /slack/".
    QByteArrayList targets() const
    {
        QByteArrayList out;
        for (const auto &r : m_server.requests())
            out << r.method + ' ' + r.target.left(r.target.indexOf('/', 1) + 1);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setHandler([this](const test::HttpsServer::Request &request) {
            test::HttpsServer::Reply reply;
            // Every listed prefix is checked, so when several match, the last in QMap's sorted key
            // order sets the status.
            for (auto it = m_status.cbegin(); it != m_status.cend(); ++it) {
                if (request.target.startsWith(it.key()))
                    reply.status = it.value();
            }
            // Only a successful database lookup answers with a schema whose title property is
            // "名前". Every other reply is a page object.
            if (request.target.startsWith("/v1/databases/") && reply.status == 200)
                reply.body = R"({"object":"database","properties":{"名前":{"id":"title","type":"title","title":{}}}})";
            else
                reply.body = R"({"object":"page"})";
            return reply;
        });

        // Points the Notion API at the server root and the webhook prefix at "/slack/" on the
        // loopback server.
        sharing::Endpoints endpoints;
        endpoints.notionApi = m_server.url(QString());
        endpoints.slackWebhookPrefix = m_server.url(QStringLiteral("/slack/")).toString();
        endpoints.slackLinkDomain = QStringLiteral("slack.com");
        sharing::setEndpoints(endpoints);

        // The token goes into the keyring and the database id into preferences, both once for
        // every test.
        QVERIFY(keychain::write(keychain::notionTokenAccount, QStringLiteral("secret_token")).ok());
        Preferences::instance().setValue(prefs::notionDatabase, QString::fromLatin1(notionDatabase));
    }

    void init()
    {
        // Clears statuses and recorded requests. It also restores the webhook URL, which
        // slackWebhookDestinationFallsBackToTheDefaultChannel empties, and drops any default
        // channel.
        m_status.clear();
        m_server.clearRequests();
        QVERIFY(keychain::setSlackWebhookURL(slackWebhook()).ok());
        Preferences::instance().remove(prefs::slackChannel);
    }

    void oneFailingDestinationDoesNotStopTheOthers()
    {
        test::FakeClaude claude;
        // The channel sender's line carries the permalink the fake claude prints.
        claude.setReply({.out = "https://example.slack.com/archives/C0123/p1700000000"});
        m_status["/hook/"] = 500;

        const QString summary = QStringLiteral("# 週次定例\n## 決定\n- [ ] 見積もりを送る\n");
        const QStringList lines = QCoro::waitFor(runRule(allFour(ruleWebhook()), recording(), summary));
        QCOMPARE(lines, (QStringList{QStringLiteral("Slackに送りました"),
                                     QStringLiteral("Slackに送りました：https://example.slack.com/archives/C0123/p1700000000"),
                                     QStringLiteral("Webhook：送れませんでした（500）"),
                                     QStringLiteral("Notion にページを作りました")}));

        // Destination order, one at a time; the channel went through claude in between.
        QCOMPARE(targets(), (QByteArrayList{"POST /slack/", "POST /hook/", "GET /v1/", "POST /v1/"}));
        QCOMPARE(claude.runs().size(), 1);

        // Both Slack destinations carry the same Slack text; the webhook the summary as it is.
        const QString slackText = sharing::slackMessage(recording(), summary);
        // Requests 0, 1 and 3 are the Slack webhook, the rule webhook and the Notion page
        // creation.
        QCOMPARE(m_server.requests()[0].body, sharing::slackWebhookBody(slackText));
        QVERIFY(claude.runs()[0].input.endsWith(slackText.toUtf8()));
        QVERIFY(claude.runs()[0].input.contains("C0123"));
        QCOMPARE(m_server.requests()[1].body, ruleWebhookBody(recording(), summary));
        QVERIFY(m_server.requests()[3].body.contains("週次定例"));
    }

    void everyDestinationFailing()
    {
        test::FakeClaude claude;
        claude.setReply({.out = "失敗: チャンネルが見つかりません"});
        m_status["/slack/"] = 500;
        m_status["/hook/"] = 404;
        m_status["/v1/databases/"] = 404;

        const QStringList lines = QCoro::waitFor(runRule(allFour(ruleWebhook()), recording(), QStringLiteral("要約")));
        QCOMPARE(lines, (QStringList{QStringLiteral("Slack（Webhook）：Slackに送れませんでした（Webhook）"),
                                     QStringLiteral("Slack（チャンネル）：Slackに送れませんでした：失敗: チャンネルが見つかりません"),
                                     QStringLiteral("Webhook：送れませんでした（404）"),
                                     QStringLiteral("Notion：Notion のデータベースを読めませんでした（共有の設定とIDを確かめてください）")}));
        // Failure lines must show neither the secret path of either webhook nor the Notion token.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String("SECRET")) && !line.contains(QLatin1String("secret_token")),
                     qPrintable(line));
    }

    void slackWebhookDestinationFallsBackToTheDefaultChannel()
    {
        // With the webhook URL emptied and no channel ID in the rule, the Slack webhook
        // destination can only use the default channel preference.
        QVERIFY(keychain::setSlackWebhookURL(QString()).ok());
        AutomationRule rule = AutomationRule::make();
        rule.toSlackWebhook = true;

        // Neither a webhook nor a default channel.
        QCOMPARE(QCoro::waitFor(runRule(rule, recording(), QStringLiteral("要約"))),
                 QStringList{QStringLiteral("Slack（Webhook）：送り先が未設定です（設定で Slack の Webhook かチャンネルIDを入れてください）")});

        // A default channel: the message goes there through claude.
        test::FakeClaude claude;
        claude.setReply({.out = "https://example.slack.com/archives/CDEF/p1"});
        Preferences::instance().setValue(prefs::slackChannel, QStringLiteral("CDEF"));
        QCOMPARE(QCoro::waitFor(runRule(rule, recording(), QStringLiteral("要約"))),
                 QStringList{QStringLiteral("Slackに送りました：https://example.slack.com/archives/CDEF/p1")});
        QCOMPARE(claude.runs().size(), 1);
        QVERIFY(claude.runs()[0].input.contains("CDEF"));
        // The message went only through claude, so the server saw no request.
        QVERIFY(m_server.requests().isEmpty());
    }
};

HARKLOG_TEST_MAIN(TestRuleDestinations)
#include "test_rule_destinations.moc"
