// The rule runner and the rule webhook, against a loopback HTTPS server.
#include "sharing/automation_rule.h"
#include "sharing/automation_strings.h"
#include "sharing/rule_runner.h"
#include "sharing/rule_webhook.h"

#include "library/library.h"

#include "https_server.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>
#include <memory>

using namespace harklog;
namespace S = harklog::strings::automation;

namespace {

// The 700 ms and the duration of 59.9 check that both are cut down. In a UTC+9 zone, 10:15 local
// time gives "01:15:00Z".
Recording bareRecording()
{
    Recording r;
    r.id = QStringLiteral("2026-03-01_101500");
    r.title = QStringLiteral("打ち合わせ");
    r.date = QDateTime(QDate(2026, 3, 1), QTime(10, 15, 0, 700), Qt::LocalTime); // Asia/Tokyo
    r.duration = 59.9;
    r.audioName = QStringLiteral("audio.m4a");
    return r;
}

// Fills every member the webhook body carries. The quotes and slash in the title exercise JSON
// escaping, and the id names the folder that initTestCase fills with a memo and a transcript.
Recording fullRecording()
{
    Recording r = bareRecording();
    r.id = QStringLiteral("2026-03-02_090000");
    r.title = QStringLiteral("週次 \"定例\" a/b");
    r.date = QDateTime(QDate(2026, 3, 2), QTime(9, 0, 5), Qt::LocalTime);
    r.duration = 3600.5;
    r.group = QStringLiteral("営業");
    r.tags = QStringList{QStringLiteral("顧客"), QStringLiteral("Q3")};
    r.attendees = QStringList{QStringLiteral("山田 太郎 <taro@example.co.jp>"), QStringLiteral("hana@acme.com")};
    return r;
}

// QVERIFY returns only from this helper on failure, so the calling test goes on after a failed
// open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A sender that answers at once, after noting that it was called.
QCoro::Task<Result<QString>> answer(Result<QString> result)
{
    co_return result;
}

// webhookNeedsHttpsAsTyped compares the whole Error, so the real webhook sender must use this
// domain and code 1 too.
Error outbound(const QString &message)
{
    return Error{domains::outbound, 1, message};
}

// Shared through shared_ptr between the test and the lambdas copied into RuleSenders. It records
// the call order, how often the Slack text was built, and what each sender received.
struct Calls {
    QStringList order;
    int messages = 0;
    QString slackWebhookText, slackChannelText, slackChannel, webhookUrl, webhookSummary, notionSummary;
};

// Fake Slack and Notion senders; the webhook stays the real one.
RuleSenders fakeSenders(std::shared_ptr<Calls> calls, bool slackWebhookFails, bool slackChannelFails,
                        bool notionFails)
{
    // Starting from the default senders keeps the real webhook sender, which is wrapped below.
    RuleSenders s = defaultRuleSenders();
    s.slackMessage = [calls](const Recording &r, const QString &summary) {
        ++calls->messages;
        // "*title*\n" in front lets the test tell the Slack text apart from the raw summary.
        return QStringLiteral("*") + r.title + QStringLiteral("*\n") + summary;
    };
    s.slackWebhook = [calls, slackWebhookFails](QString text) {
        calls->order << QStringLiteral("slackWebhook");
        calls->slackWebhookText = text;
        return answer(slackWebhookFails ? Result<QString>(outbound(QStringLiteral("Slackに送れませんでした（Webhook）")))
                                        : Result<QString>(QStringLiteral("Slackに送りました")));
    };
    s.slackChannel = [calls, slackChannelFails](QString text, QString channel) {
        calls->order << QStringLiteral("slackChannel");
        calls->slackChannelText = text;
        calls->slackChannel = channel;
        return answer(slackChannelFails ? Result<QString>(outbound(QStringLiteral("claude が見つかりません")))
                                        : Result<QString>(QStringLiteral("Slackに送りました：https://x.slack.com/p1")));
    };
    // The real webhook is copied out before s.webhook is replaced, so the wrapper forwards to it
    // instead of to itself.
    auto webhook = s.webhook;
    s.webhook = [calls, webhook](QString url, Recording r, QString summary) {
        calls->order << QStringLiteral("webhook");
        calls->webhookUrl = url;
        calls->webhookSummary = summary;
        return webhook(url, r, summary);
    };
    s.notion = [calls, notionFails](Recording, QString summary) {
        calls->order << QStringLiteral("notion");
        calls->notionSummary = summary;
        return answer(notionFails ? Result<QString>(outbound(QStringLiteral("Notion のトークンが未設定です（設定で入れてください）")))
                                  : Result<QString>(QStringLiteral("Notion にページを作りました")));
    };
    return s;
}

} // namespace

class TestRuleRunner : public QObject {
    Q_OBJECT

    test::HttpsServer m_server{true};
    test::HttpsServer m_plain{false};
    int m_status = 200;
    bool m_hangUp = false;

    QString hookUrl() const
    {
        // The path and query stand for the secret part of a real webhook address.
        return m_server.url(QStringLiteral("/hook/SECRETPATH?token=SECRETTOKEN")).toString();
    }

private slots:
    // Both servers share one handler that reads m_status and m_hangUp at each request, so a test
    // changes the reply by setting those members. m_plain serves plain HTTP for the "http" row.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY(m_plain.start());
        const auto handler = [this](const test::HttpsServer::Request &) {
            test::HttpsServer::Reply reply;
            reply.status = m_status;
            reply.hangUp = m_hangUp;
            reply.body = "ignored";
            return reply;
        };
        m_server.setHandler(handler);
        m_plain.setHandler(handler);

        // memo.txt and transcript.txt in the recording's folder become the memo and transcript
        // members of the webhook body.
        const QString folder = Library::recordingsRoot() + u'/' + fullRecording().id;
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/memo.txt"), "メモ\n\t\"引用\"");
        writeFile(folder + QStringLiteral("/transcript.txt"), "[00:01] 自分：こんにちは\n[00:03] 山田 太郎：どうも\n");
    }

    void init()
    {
        m_status = 200;
        m_hangUp = false;
        m_server.clearRequests();
        m_plain.clearRequests();
    }

    void webhookBodyByteForByte()
    {
        // The success line names only the host. The body keeps the fixed member order id, title,
        // date and so on rather than sorted keys.
        const QString summary = QStringLiteral("# まとめ\n- 決定 <a&b>\n");
        const auto result = QCoro::waitFor(postToWebhook(hookUrl(), fullRecording(), summary));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), QStringLiteral("Webhook に送りました（127.0.0.1）"));

        QCOMPARE(m_server.requests().size(), 1);
        const auto &req = m_server.requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.target, QByteArray("/hook/SECRETPATH?token=SECRETTOKEN"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
        // Local 09:00:05 in UTC+9 becomes 00:00:05Z and 3600.5 s becomes 3600. The title's quotes
        // and '/' are escaped, while '<' and '&' in the summary stay as they are.
        QCOMPARE(req.body,
                 QByteArray("{\"id\":\"2026-03-02_090000\",\"title\":\"週次 \\\"定例\\\" a\\/b\","
                            "\"date\":\"2026-03-02T00:00:05Z\",\"duration_sec\":3600,\"folder\":\"営業\","
                            "\"tags\":[\"顧客\",\"Q3\"],"
                            "\"attendees\":[\"山田 太郎 <taro@example.co.jp>\",\"hana@acme.com\"],"
                            "\"summary\":\"# まとめ\\n- 決定 <a&b>\\n\","
                            "\"memo\":\"メモ\\n\\t\\\"引用\\\"\","
                            "\"transcript\":\"[00:01] 自分：こんにちは\\n[00:03] 山田 太郎：どうも\\n\"}"));
    }

    void webhookBodyOfABareRecording()
    {
        // No folder, tags, attendees, memo or transcript: every member is still there.
        QCOMPARE(ruleWebhookBody(bareRecording(), QString()),
                 QByteArray("{\"id\":\"2026-03-01_101500\",\"title\":\"打ち合わせ\",\"date\":\"2026-03-01T01:15:00Z\","
                            "\"duration_sec\":59,\"folder\":\"\",\"tags\":[],\"attendees\":[],\"summary\":\"\","
                            "\"memo\":\"\",\"transcript\":\"\"}"));
    }

    // Seconds are cut toward zero and anything not finite gives 0. A huge value stops at 2^53 - 1
    // = 9007199254740991, the largest integer a double holds exactly.
    void durationSeconds_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fraction cut") << 59.9 << QByteArray("59");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("negative cut toward zero") << -1.5 << QByteArray("-1");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray("0");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("0");
        QTest::newRow("beyond an exact integer") << 1e300 << QByteArray("9007199254740991");
    }

    void durationSeconds()
    {
        QFETCH(double, duration);
        QFETCH(QByteArray, expected);
        Recording r = bareRecording();
        r.duration = duration;
        const QByteArray body = ruleWebhookBody(r, QString());
        // The comma after the number makes the check match the whole number, so "59" would not
        // match "599".
        QVERIFY2(body.contains("\"duration_sec\":" + expected + ","), body.constData());
    }

    // Every status from 200 to 299 counts as sent. From 300 up, the line shows the status.
    void webhookStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        const QString sent = QStringLiteral("Webhook に送りました（127.0.0.1）");
        QTest::newRow("200") << 200 << sent;
        QTest::newRow("204") << 204 << sent;
        QTest::newRow("299") << 299 << sent;
        QTest::newRow("404") << 404 << QStringLiteral("Webhook：送れませんでした（404）");
        QTest::newRow("500") << 500 << QStringLiteral("Webhook：送れませんでした（500）");
        QTest::newRow("300") << 300 << QStringLiteral("Webhook：送れませんでした（300）");
    }

    // Through a whole run, so the line is what the user sees.
    void webhookStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        // The status comes from the real server, since runRule here uses the default senders.
        m_status = status;
        AutomationRule rule = AutomationRule::make();
        rule.webhookURL = hookUrl();
        const QStringList lines = QCoro::waitFor(runRule(rule, fullRecording(), QStringLiteral("要約")));
        QCOMPARE(lines, QStringList{expected});
        QCOMPARE(m_server.requests().size(), 1);
    }

    void webhookTransportFailureHidesTheAddress()
    {
        // The server drops the connection, so the failure comes from the transport and not from a
        // status.
        m_hangUp = true;
        AutomationRule rule = AutomationRule::make();
        rule.webhookURL = hookUrl();
        const QStringList lines = QCoro::waitFor(runRule(rule, fullRecording(), QStringLiteral("要約")));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(S::failWebhook), qPrintable(lines[0]));
        // The line must hold a reason after the failure prefix, yet none of the secret path, the
        // token, the host or "/hook".
        QVERIFY(lines[0].size() > S::failWebhook.size());
        for (const char *secret : {"SECRET", "token", "127.0.0.1", "/hook"})
            QVERIFY2(!lines[0].contains(QLatin1String(secret)), qPrintable(lines[0]));
    }

    // The scheme must be "https" exactly as typed, so capital forms are refused. "http" goes to
    // the plain server, and text without a URL, without a scheme or without a host is refused as
    // well.
    void webhookNeedsHttpsAsTyped_data()
    {
        QTest::addColumn<QString>("url");
        const QString port = QString::number(m_server.port());
        const QString plainPort = QString::number(m_plain.port());
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://127.0.0.1:%1/hook").arg(port);
        QTest::newRow("mixed-case scheme") << QStringLiteral("Https://127.0.0.1:%1/hook").arg(port);
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/hook").arg(plainPort);
        QTest::newRow("no URL") << QStringLiteral("ここに URL");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:%1/hook").arg(port);
        QTest::newRow("no host") << QStringLiteral("https:///hook");
    }

    void webhookNeedsHttpsAsTyped()
    {
        QFETCH(QString, url);
        const auto result = QCoro::waitFor(postToWebhook(url, fullRecording(), QStringLiteral("要約")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), outbound(QStringLiteral("Webhook の URL は https で始めてください")));
        // Neither server sees a request, so the check happens before any connection.
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(m_plain.requests().isEmpty());
    }

    // The first four columns choose which senders fail. Failure lines get the destination's label
    // in front, while success lines pass unchanged.
    void runVisitsEveryDestinationInOrder_data()
    {
        QTest::addColumn<bool>("slackWebhookFails");
        QTest::addColumn<int>("webhookStatus");
        QTest::addColumn<bool>("slackChannelFails");
        QTest::addColumn<bool>("notionFails");
        QTest::addColumn<QStringList>("expected");

        const QString ok1 = QStringLiteral("Slackに送りました");
        const QString ok2 = QStringLiteral("Slackに送りました：https://x.slack.com/p1");
        const QString ok3 = QStringLiteral("Webhook に送りました（127.0.0.1）");
        const QString ok4 = QStringLiteral("Notion にページを作りました");
        const QString no1 = QStringLiteral("Slack（Webhook）：Slackに送れませんでした（Webhook）");
        const QString no2 = QStringLiteral("Slack（チャンネル）：claude が見つかりません");
        const QString no3 = QStringLiteral("Webhook：送れませんでした（500）");
        const QString no4 = QStringLiteral("Notion：Notion のトークンが未設定です（設定で入れてください）");

        QTest::newRow("all succeed") << false << 200 << false << false << QStringList{ok1, ok2, ok3, ok4};
        QTest::newRow("first fails") << true << 200 << false << false << QStringList{no1, ok2, ok3, ok4};
        QTest::newRow("webhook fails") << false << 500 << false << false << QStringList{ok1, ok2, no3, ok4};
        QTest::newRow("all fail") << true << 500 << true << true << QStringList{no1, no2, no3, no4};
    }

    void runVisitsEveryDestinationInOrder()
    {
        QFETCH(bool, slackWebhookFails);
        QFETCH(int, webhookStatus);
        QFETCH(bool, slackChannelFails);
        QFETCH(bool, notionFails);
        QFETCH(QStringList, expected);

        m_status = webhookStatus;
        AutomationRule rule = AutomationRule::make();
        rule.toSlackWebhook = true;
        rule.slackChannelID = QStringLiteral("C0123");
        rule.webhookURL = hookUrl();
        rule.toNotion = true;

        auto calls = std::make_shared<Calls>();
        const QString summary = QStringLiteral("## 決定\n- **A** をやる");
        const QStringList lines = QCoro::waitFor(
            runRule(rule, fullRecording(), summary, fakeSenders(calls, slackWebhookFails, slackChannelFails, notionFails)));
        // The call order stays the same in every row, so a failing destination never stops the
        // ones after it.
        QCOMPARE(lines, expected);
        QCOMPARE(calls->order, (QStringList{QStringLiteral("slackWebhook"), QStringLiteral("slackChannel"),
                                            QStringLiteral("webhook"), QStringLiteral("notion")}));
        // One Slack text for both Slack destinations; the others get the summary as it is.
        QCOMPARE(calls->messages, 1);
        const QString slackText = QStringLiteral("*週次 \"定例\" a/b*\n") + summary;
        QCOMPARE(calls->slackWebhookText, slackText);
        QCOMPARE(calls->slackChannelText, slackText);
        QCOMPARE(calls->slackChannel, QStringLiteral("C0123"));
        QCOMPARE(calls->webhookSummary, summary);
        QCOMPARE(calls->notionSummary, summary);
        // Only the real webhook reaches the server. The other senders are fakes.
        QCOMPARE(m_server.requests().size(), 1);
    }

    // A rule with no destinations gives no lines and never builds the Slack text, and a
    // Notion-only rule does not build it either.
    void runOnlyVisitsSetDestinations()
    {
        auto calls = std::make_shared<Calls>();
        AutomationRule none = AutomationRule::make();
        QVERIFY(QCoro::waitFor(runRule(none, bareRecording(), QStringLiteral("s"), fakeSenders(calls, false, false, false)))
                    .isEmpty());
        QCOMPARE(calls->messages, 0);

        AutomationRule notionOnly = AutomationRule::make();
        notionOnly.toNotion = true;
        const QStringList lines = QCoro::waitFor(
            runRule(notionOnly, bareRecording(), QStringLiteral("s"), fakeSenders(calls, false, false, false)));
        QCOMPARE(lines, QStringList{QStringLiteral("Notion にページを作りました")});
        QCOMPARE(calls->order, QStringList{QStringLiteral("notion")});
        QCOMPARE(calls->messages, 0); // no Slack destination, no Slack text
    }

    void aMissingSenderIsAFailureLine()
    {
        AutomationRule rule = AutomationRule::make();
        rule.toSlackWebhook = true;
        rule.toNotion = true;
        // A default-constructed RuleSenders holds empty functions. Each enabled destination then
        // gives its failure prefix plus senderMissing rather than being skipped.
        RuleSenders none;
        const QStringList lines = QCoro::waitFor(runRule(rule, bareRecording(), QStringLiteral("s"), none));
        QCOMPARE(lines, (QStringList{S::failSlackWebhook + S::senderMissing, S::failNotion + S::senderMissing}));
    }

    // runRules keeps the lines rule by rule in order, and joinResultLines puts "／" between them.
    // The second rule's http URL fails the https check before any request, and the fake Slack
    // webhook is set to fail.
    void severalRulesJoinTheirLines()
    {
        AutomationRule first = AutomationRule::make();
        first.toSlackWebhook = true;
        first.toNotion = true;
        AutomationRule second = AutomationRule::make();
        second.webhookURL = QStringLiteral("http://example.invalid/");
        auto calls = std::make_shared<Calls>();
        const QStringList lines = QCoro::waitFor(
            runRules({first, second}, bareRecording(), QStringLiteral("s"), fakeSenders(calls, true, false, false)));
        QCOMPARE(joinResultLines(lines),
                 QStringLiteral("Slack（Webhook）：Slackに送れませんでした（Webhook）／Notion にページを作りました"
                                "／Webhook：Webhook の URL は https で始めてください"));
    }
};

HARKLOG_TEST_MAIN(TestRuleRunner)
#include "test_rule_runner.moc"
