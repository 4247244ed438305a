// Automation rules: matching, labels, the stored form under "automationRules".
#include "sharing/automation_rule.h"
#include "sharing/automation_store.h"
#include "sharing/automation_strings.h"
#include "platform/preference_keys.h"

#include "platform/preferences.h"

#include "test_env.h"

using namespace harklog;
namespace S = harklog::strings::automation;

// Registering these types lets QTest data columns and QFETCH carry rules and recordings.
Q_DECLARE_METATYPE(harklog::AutomationRule)
Q_DECLARE_METATYPE(harklog::Recording)

namespace {

// Fixed id, date, duration and audio name. Group, tags and attendees stay unset unless given, so a
// call with only a title is a recording with no folder, no tags and no attendees.
Recording recording(const QString &title, std::optional<QString> group = {}, std::optional<QStringList> tags = {},
                    std::optional<QStringList> attendees = {})
{
    Recording r;
    r.id = QStringLiteral("2026-01-05_093000");
    r.title = title;
    r.date = QDateTime(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC);
    r.duration = 61;
    r.audioName = QStringLiteral("audio.m4a");
    r.group = std::move(group);
    r.tags = std::move(tags);
    r.attendees = std::move(attendees);
    return r;
}

// Starts from make() and turns on one destination, so rules built from it are kept by
// matchingRules, which leaves out rules that send nowhere.
AutomationRule rule()
{
    AutomationRule r = AutomationRule::make();
    r.toNotion = true;
    return r;
}

// Each of these helpers sets exactly one condition on top of rule().
AutomationRule withFolder(QString s) { auto r = rule(); r.folder = s; return r; }
AutomationRule withTag(QString s) { auto r = rule(); r.tag = s; return r; }
AutomationRule withTitle(QString s) { auto r = rule(); r.titleContains = s; return r; }
AutomationRule withDomain(QString s) { auto r = rule(); r.domain = s; return r; }

// Writes raw bytes under the key, going around save, so that decoding can be tested against
// hand-made data.
void store(const QByteArray &bytes)
{
    Preferences::instance().setValue(prefs::automationRules, bytes);
}

} // namespace

class TestAutomationRules : public QObject {
    Q_OBJECT
private slots:
    // Clears stored rules before each test, so that no test sees what an earlier one saved.
    void init() { Preferences::instance().remove(prefs::automationRules); }

    void newRuleDefaults()
    {
        const AutomationRule a = AutomationRule::make();
        const AutomationRule b = AutomationRule::make();
        QCOMPARE(a.name, QStringLiteral("新しいルール"));
        QVERIFY(a.enabled && a.confirm && !a.toSlackWebhook && !a.toNotion);
        QVERIFY(a.folder.isEmpty() && a.tag.isEmpty() && a.titleContains.isEmpty() && a.domain.isEmpty());
        QVERIFY(a.slackChannelID.isEmpty() && a.webhookURL.isEmpty());
        QVERIFY(!a.id.isNull());
        // Each call to make() draws a new id.
        QVERIFY(a.id != b.id);
        // Only make() draws an id: a rule built to be filled in (as decoding does) has none.
        QVERIFY(AutomationRule().id.isNull());
    }

    void matches_data()
    {
        QTest::addColumn<AutomationRule>("rule");
        QTest::addColumn<Recording>("rec");
        QTest::addColumn<bool>("expected");

        const QStringList people{QStringLiteral("山田 太郎 <taro@Example.co.jp>"), QStringLiteral("hana@sales.acme.com"),
                                 QStringLiteral("佐藤"), QStringLiteral("Bob <>")};
        const Recording plain = recording(QStringLiteral("週次定例 Q3"));
        const Recording rich = recording(QStringLiteral("週次定例 Q3"), QStringLiteral("営業"),
                                         QStringList{QStringLiteral("顧客ミーティング"), QStringLiteral("q3")}, people);

        QTest::newRow("no conditions, bare recording") << rule() << plain << true;
        // Matching ignores destinations: a rule with no conditions matches an enabled recording
        // whether or not the rule has somewhere to send it.
        QTest::newRow("no conditions, no destination") << AutomationRule::make() << plain << true;
        auto off = rule();
        off.enabled = false;
        // A disabled rule fails even against a recording that meets every condition.
        QTest::newRow("disabled") << off << rich << false;

        QTest::newRow("folder equal") << withFolder(QStringLiteral("営業")) << rich << true;
        QTest::newRow("folder, recording unfiled") << withFolder(QStringLiteral("営業")) << plain << false;
        // The folder is compared whole and untrimmed, so a trailing space or a mere prefix fails.
        QTest::newRow("folder with trailing space") << withFolder(QStringLiteral("営業 ")) << rich << false;
        QTest::newRow("folder is not a substring test") << withFolder(QStringLiteral("営")) << rich << false;
        // Composed and decomposed forms of the same text count as the same folder.
        QTest::newRow("folder, composed vs decomposed")
            << withFolder(QStringLiteral("カ\u3099イド")) << recording(QString(), QStringLiteral("ガイド")) << true;

        // A tag condition holds when it is contained in any of the recording's tags,
        // case-sensitively.
        QTest::newRow("tag is part of a longer tag") << withTag(QStringLiteral("顧客")) << rich << true;
        QTest::newRow("tag longer than every tag") << withTag(QStringLiteral("顧客ミーティング2")) << rich << false;
        QTest::newRow("tag case-sensitive") << withTag(QStringLiteral("Q3")) << rich << false;
        QTest::newRow("tag, recording without tags") << withTag(QStringLiteral("q3")) << plain << false;
        // An empty tag list fails in the same way as having no list at all.
        QTest::newRow("tag, empty tag list")
            << withTag(QStringLiteral("q3")) << recording(QString(), {}, QStringList{}) << false;

        // The title condition is a case-sensitive containment test using the text exactly as
        // typed, spaces included.
        QTest::newRow("title part") << withTitle(QStringLiteral("定例")) << plain << true;
        QTest::newRow("title case-sensitive") << withTitle(QStringLiteral("q3")) << plain << false;
        QTest::newRow("title, leading space kept") << withTitle(QStringLiteral(" 週次")) << plain << false;

        // The address is taken from inside angle brackets when both brackets are present, and
        // domains are compared without regard to case.
        QTest::newRow("domain exact, address in brackets, case") << withDomain(QStringLiteral("example.co.jp")) << rich << true;
        QTest::newRow("domain in capitals") << withDomain(QStringLiteral("ACME.COM")) << rich << true;
        // A domain matches the attendee's own domain and any subdomain of it, but only at a dot:
        // acme.com matches sales.acme.com, while me.com does not match acme.com.
        QTest::newRow("parent domain of a subdomain") << withDomain(QStringLiteral("acme.com")) << rich << true;
        QTest::newRow("subdomain itself") << withDomain(QStringLiteral("sales.acme.com")) << rich << true;
        QTest::newRow("longer name with the same ending")
            << withDomain(QStringLiteral("me.com")) << rich << false;
        // An attendee text without '@' yields no domain, so no domain condition matches it.
        QTest::newRow("domain of the bare name never")
            << withDomain(QStringLiteral("佐藤")) << rich << false;
        QTest::newRow("no attendees") << withDomain(QStringLiteral("acme.com")) << plain << false;
        QTest::newRow("only names, no addresses")
            << withDomain(QStringLiteral("acme.com"))
            << recording(QString(), {}, {}, QStringList{QStringLiteral("acme.com の人")}) << false;
        // Without a closing '>', the whole text is read as the address, and the domain after the
        // '@' is still found.
        QTest::newRow("'<' without '>' counts as a bare text")
            << withDomain(QStringLiteral("acme.com"))
            << recording(QString(), {}, {}, QStringList{QStringLiteral("Ann <ann@acme.com")}) << true;
        QTest::newRow("domain with a leading space is kept")
            << withDomain(QStringLiteral(" acme.com")) << rich << false;

        // Conditions combine with "and": every condition that is set must hold. Here the tag q is
        // contained in q3, and the title contains Q3.
        auto all = rule();
        all.folder = QStringLiteral("営業");
        all.tag = QStringLiteral("q");
        all.titleContains = QStringLiteral("Q3");
        all.domain = QStringLiteral("example.co.jp");
        QTest::newRow("all four hold") << all << rich << true;
        // Changing only the title turns the result false.
        all.titleContains = QStringLiteral("月次");
        QTest::newRow("all but the title hold") << all << rich << false;
    }

    void matches()
    {
        QFETCH(AutomationRule, rule);
        QFETCH(Recording, rec);
        QFETCH(bool, expected);
        QCOMPARE(rule.matches(rec), expected);
    }

    void labels_data()
    {
        QTest::addColumn<AutomationRule>("rule");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("none") << AutomationRule::make() << QStringList{};
        auto r = AutomationRule::make();
        r.toSlackWebhook = true;
        r.toNotion = true;
        QTest::newRow("webhook of the settings and Notion")
            << r << QStringList{QStringLiteral("Slack（設定の Webhook）"), QStringLiteral("Notion")};
        r.slackChannelID = QStringLiteral("C0123ABC");
        r.webhookURL = QStringLiteral("https://hooks.example.com/services/T/B/secret?x=1");
        // Labels come in a fixed order: the webhook from the settings, the channel, the rule's own
        // webhook shown by its host alone, then the toNotion destination.
        QTest::newRow("all four, in order")
            << r
            << QStringList{QStringLiteral("Slack（設定の Webhook）"), QStringLiteral("Slack のチャンネル C0123ABC"),
                           QStringLiteral("Webhook（hooks.example.com）"), QStringLiteral("Notion")};
        auto bad = AutomationRule::make();
        bad.webhookURL = QStringLiteral("http://[::1");
        // A URL that fails to parse, or that parses without a host, is shown as the text typed.
        QTest::newRow("not a URL shows itself") << bad << QStringList{QStringLiteral("Webhook（http://[::1）")};
        bad.webhookURL = QStringLiteral("hooks.example.com/abc");
        QTest::newRow("no host shows the text") << bad << QStringList{QStringLiteral("Webhook（hooks.example.com/abc）")};
    }

    void labels()
    {
        QFETCH(AutomationRule, rule);
        QFETCH(QStringList, expected);
        QCOMPARE(rule.destinationLabels(), expected);
    }

    void storedForm()
    {
        AutomationRule a = AutomationRule::make();
        a.id = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8a9b-acbdcedfe0f1"));
        a.name = QStringLiteral("営業 \"週次\"");
        a.folder = QStringLiteral("営業");
        a.webhookURL = QStringLiteral("https://x.example/a");
        a.toNotion = true;
        AutomationRule b = AutomationRule::make();
        b.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000a"));
        b.enabled = false;
        b.confirm = false;
        b.toSlackWebhook = true;
        b.slackChannelID = QStringLiteral("C1");
        b.tag = QStringLiteral("a");
        b.titleContains = QStringLiteral(" 定例 ");
        b.domain = QStringLiteral("Acme.com");

        // The expected bytes fix the key order, upper-case ids without braces, escaped quotes and
        // slashes, and non-ASCII text written as is. Empty texts are stored as "" rather than left
        // out.
        automation::save({a, b});
        const QByteArray stored = Preferences::instance().bytes(prefs::automationRules);
        QCOMPARE(stored,
                 QByteArray("[{\"id\":\"0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1\",\"name\":\"営業 \\\"週次\\\"\","
                            "\"enabled\":true,\"folder\":\"営業\",\"tag\":\"\",\"titleContains\":\"\",\"domain\":\"\","
                            "\"toSlackWebhook\":false,\"slackChannelID\":\"\",\"webhookURL\":\"https:\\/\\/x.example\\/a\","
                            "\"toNotion\":true,\"confirm\":true},"
                            "{\"id\":\"00000000-0000-4000-8000-00000000000A\",\"name\":\"新しいルール\","
                            "\"enabled\":false,\"folder\":\"\",\"tag\":\"a\",\"titleContains\":\" 定例 \","
                            "\"domain\":\"Acme.com\",\"toSlackWebhook\":true,\"slackChannelID\":\"C1\","
                            "\"webhookURL\":\"\",\"toNotion\":false,\"confirm\":false}]"));

        // Read back through a fresh settings object, as the next start would.
        Preferences::instance().reopen();
        const QList<AutomationRule> loaded = automation::load();
        QCOMPARE(loaded.size(), 2);
        // Decoding restores every field, the id included, so the loaded rules compare equal to the
        // originals and hash alike.
        QVERIFY(loaded[0] == a);
        QVERIFY(loaded[1] == b);
        QCOMPARE(qHash(loaded[1]), qHash(b));

        // An empty list is stored as an empty array and loads back as no rules.
        automation::save({});
        QCOMPARE(Preferences::instance().bytes(prefs::automationRules), QByteArray("[]"));
        QVERIFY(automation::load().isEmpty());
    }

    void readsLowerCaseIdsAndIgnoresExtraKeys()
    {
        // Here the keys come in reverse order, the id is lower case, and an unknown key carries an
        // array; load accepts all three.
        store("[{\"confirm\":false,\"toNotion\":true,\"webhookURL\":\"\",\"slackChannelID\":\"\",\"toSlackWebhook\":false,"
              "\"domain\":\"\",\"titleContains\":\"\",\"tag\":\"\",\"folder\":\"\",\"enabled\":true,\"name\":\"n\","
              "\"id\":\"0f1e2d3c-4b5a-6978-8a9b-acbdcedfe0f1\",\"later\":[1,2]}]");
        const QList<AutomationRule> rules = automation::load();
        QCOMPARE(rules.size(), 1);
        // The lower-case id parses to the same value as its upper-case form.
        QCOMPARE(rules[0].id, QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1")));
        QVERIFY(rules[0].toNotion && !rules[0].confirm);
    }

    void undecodable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = "{\"id\":\"0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1\",\"name\":\"n\",\"enabled\":true,"
                                "\"folder\":\"\",\"tag\":\"\",\"titleContains\":\"\",\"domain\":\"\","
                                "\"toSlackWebhook\":false,\"slackChannelID\":\"\",\"webhookURL\":\"\","
                                "\"toNotion\":true,\"confirm\":true}";
        QByteArray noConfirm = good;
        // Every key is required, so leaving out confirm makes the element undecodable.
        noConfirm.replace(",\"confirm\":true", "");
        QByteArray flagAsText = good;
        // A flag written as text is refused, because each value must have exactly the expected
        // type.
        flagAsText.replace("\"enabled\":true", "\"enabled\":\"true\"");
        QByteArray nullText = good;
        // null does not stand in for an empty text.
        nullText.replace("\"folder\":\"\"", "\"folder\":null");
        QByteArray badId = good;
        badId.replace("0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1", "not-a-uuid");
        QByteArray bracedId = good;
        // An id in braces is refused even though it names the same UUID.
        bracedId.replace("\"0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1\"", "\"{0F1E2D3C-4B5A-6978-8A9B-ACBDCEDFE0F1}\"");

        QTest::newRow("not JSON") << QByteArray("[{");
        // A lone object that is not wrapped in an array is refused.
        QTest::newRow("not an array") << QByteArray(good);
        QTest::newRow("empty data") << QByteArray();
        // One bad element empties the whole result even with a good element beside it, so decoding
        // is all or nothing.
        QTest::newRow("one element lacks confirm") << QByteArray("[" + good + "," + noConfirm + "]");
        QTest::newRow("flag as text") << QByteArray("[" + good + "," + flagAsText + "]");
        QTest::newRow("null for a text") << QByteArray("[" + nullText + "]");
        QTest::newRow("id not a UUID") << QByteArray("[" + badId + "]");
        QTest::newRow("id in braces") << QByteArray("[" + bracedId + "]");
        QTest::newRow("element not an object") << QByteArray("[" + good + ",1]");
    }

    void undecodable()
    {
        QFETCH(QByteArray, bytes);
        store(bytes);
        // Every undecodable form loads as no rules, so matching finds nothing instead of failing.
        QVERIFY(automation::load().isEmpty());
        QVERIFY(matchingRules(automation::load(), recording(QStringLiteral("x"))).isEmpty());
    }

    void matchingKeepsStoredOrderAndNeedsADestination()
    {
        const Recording rec = recording(QStringLiteral("週次定例"), QStringLiteral("営業"));
        // With nothing stored, load returns no rules and nothing matches.
        QVERIFY(matchingRules(automation::load(), rec).isEmpty()); // nothing stored

        AutomationRule first = rule();
        first.name = QStringLiteral("first");
        // The rule's own webhook is its only destination, and that is enough for it to be kept.
        first.webhookURL = QStringLiteral("https://x.example/");
        first.toNotion = false;
        AutomationRule nowhere = AutomationRule::make(); // applies, but sends nowhere
        AutomationRule otherFolder = withFolder(QStringLiteral("開発"));
        AutomationRule disabled = rule();
        disabled.enabled = false;
        AutomationRule last = withTitle(QStringLiteral("定例"));
        last.name = QStringLiteral("last");
        automation::save({first, nowhere, otherFolder, disabled, last});

        // nowhere matches on its conditions, yet matchingRules leaves it out because it has no
        // destination.
        QVERIFY(nowhere.matches(rec));
        const QList<AutomationRule> found = matchingRules(automation::load(), rec);
        // Of the five stored rules, otherFolder fails its folder, disabled is switched off and
        // nowhere has no destination, which leaves first and last in their stored order.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].name, QStringLiteral("first"));
        QCOMPARE(found[1].name, QStringLiteral("last"));
    }
};

HARKLOG_TEST_MAIN(TestAutomationRules)
#include "test_automation_rules.moc"
