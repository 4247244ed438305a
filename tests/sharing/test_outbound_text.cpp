// The pure conversions of sharing: Markdown to Slack and to Notion blocks, the
// Slack message, the channel listing and its cache, addresses, the mail link.
#include "test_env.h"

#include "common/json.h"
#include "common/text.h"
#include "platform/preferences.h"
#include "sharing/endpoints.h"
#include "sharing/mail.h"
#include "sharing/notion.h"
#include "sharing/sharing_strings.h"
#include "sharing/slack.h"
#include "platform/preference_keys.h"

#include <QJsonArray>
#include <QTimeZone>

using namespace harklog;
using namespace harklog::sharing;
namespace S = harklog::strings::sharing;

// Registers QList<SlackChannel> with the meta-type system so that QTest::addColumn and QFETCH can
// carry it as a data column in parseSlackChannels_data.
Q_DECLARE_METATYPE(QList<harklog::sharing::SlackChannel>)

namespace {

// Builds n copies of unit by plain concatenation, so n of zero or less gives an empty string. The
// tests use it to build inputs that run past the cut limits.
QString repeated(const QString &unit, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// "mailto:" link split back into its recipients and decoded query items.
struct MailParts {
    QByteArrayList to;
    QList<QPair<QByteArray, QString>> items;
};

// Takes the recipients from the text between the seven-character "mailto:" and the first '?',
// splitting on commas and percent-decoding each one. It splits every '&'-separated item after the
// '?' at its first '=' into a raw key and a UTF-8 decoded value. It relies on the link having a
// query part.
MailParts splitMailto(const QByteArray &encoded)
{
    MailParts parts;
    const qsizetype q = encoded.indexOf('?');
    // For "mailto:?subject=…", q is 7 and the path is empty, so no recipient is added and parts.to
    // stays empty.
    const QByteArray path = encoded.mid(7, q - 7); // after "mailto:"
    if (!path.isEmpty())
        for (const QByteArray &a : path.split(','))
            parts.to << QByteArray::fromPercentEncoding(a);
    for (const QByteArray &item : encoded.mid(q + 1).split('&')) {
        const qsizetype eq = item.indexOf('=');
        parts.items.append({item.left(eq), QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(eq + 1)))});
    }
    return parts;
}

} // namespace

class TestOutboundText : public QObject {
    Q_OBJECT
private slots:
    // Only a "# " title on the first line is dropped, and only a "# " or "## " followed by a space
    // counts as a heading. A "##" heading becomes bold and gets one blank line above it when text
    // comes directly before it.
    void markdownToSlack_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("slack");
        // The first-line title disappears, "## " becomes *bold*, "- [ ]" becomes □, "- [x]"
        // becomes ■ and a plain "- " becomes •.
        QTest::newRow("title, heading and the three list kinds")
            << "# 週次定例\n## 決定事項\n- [ ] 資料を送る\n- [x] 日程を決めた\n- 予算は据え置き"
            << "*決定事項*\n□ 資料を送る\n■ 日程を決めた\n• 予算は据え置き";
        QTest::newRow("heading after text gets one empty line") << "本文\n## 見出し" << "本文\n\n*見出し*";
        QTest::newRow("heading after an empty line gets no second one") << "本文\n\n## 見出し" << "本文\n\n*見出し*";
        QTest::newRow("a lone title converts to nothing") << "# タイトル" << "";
        QTest::newRow("empty lines after the dropped title go") << "# タイトル\n\n\n本文" << "本文";
        QTest::newRow("a later title line is bold") << "本文\n# 大見出し" << "本文\n*大見出し*";
        QTest::newRow("double asterisks become single") << "**重要** と **注意**" << "*重要* と *注意*";
        QTest::newRow("indented list line is a bullet") << "\t  - 字下げ" << "• 字下げ";
        // Third-level headings and numbered items are left exactly as typed.
        QTest::newRow("deeper headings and numbers pass") << "### 小見出し\n1. 一つ目" << "### 小見出し\n1. 一つ目";
        QTest::newRow("capital X is no check mark") << "- [X] 済み" << "• [X] 済み";
        // The whole text is trimmed and each line loses its surrounding spaces, but a blank line
        // between two text lines survives.
        QTest::newRow("outer white space goes, inner empty lines stay") << "\n\n  前  \n\n  後 \n\n" << "前\n\n後";
        QTest::newRow("no space after the number sign") << "#タグ" << "#タグ";
    }
    void markdownToSlack()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, slack);
        QCOMPARE(sharing::markdownToSlack(markdown), slack);
    }

    // The date is fixed in the Tokyo zone, so the head shows 9:07 whatever the machine's zone. 5
    // March 2024 falls on a Tuesday, which gives (火).
    void slackMessageHeadBodyAndCut()
    {
        Recording r;
        r.title = QStringLiteral("週次定例");
        r.date = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30), QTimeZone("Asia/Tokyo"));
        // The seconds are dropped from the time. The head ends in a blank line before the
        // converted summary.
        const QString head = QStringLiteral("*【議事録】3月5日(火) 9:07｜週次定例*\n（録音から自動で作成・AI生成・未確認）\n\n");

        // The transcript part is never sent.
        QCOMPARE(slackMessage(r, QStringLiteral("# 週次定例\n## 要点\n- 決定\n\n## 文字起こし全文\n[00:01] 自分：秘密の話")),
                 head + QStringLiteral("*要点*\n• 決定"));
        QCOMPARE(slackMessage(r, QStringLiteral("- 全部")), head + QStringLiteral("• 全部"));

        // Cut at 3900 characters, counted as a reader counts them, even inside bold text.
        const QString thumbs = QStringLiteral("👍🏽");
        // Each thumb with its skin-tone modifier is one grapheme of four UTF-16 units. The "**"
        // pair becomes single '*', and the closing one falls beyond the 3900-grapheme cut.
        const QString message = slackMessage(r, QStringLiteral("**") + repeated(thumbs, 5000) + QStringLiteral("**"));
        QCOMPARE(text::graphemeCount(message), 3900);
        QVERIFY(message.endsWith(thumbs));
        // The message equals the cut of the uncut text, so the closing asterisk is lost rather
        // than added back after the cut.
        QCOMPARE(message, text::graphemePrefix(head + u'*' + repeated(thumbs, 5000), 3900));

        // Never past the 40,000 UTF-16 units Slack accepts, still on a character boundary.
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        // Each family is one grapheme but 11 UTF-16 units, four emoji plus three joiners. So 3900
        // of them come to 42,900 units and the 40,000-unit limit binds before the grapheme limit.
        const QString long_ = slackMessage(r, repeated(family, 3900));
        QVERIFY(long_.size() <= 40000);
        // The cut lies less than one family below the limit and ends on a whole family, so no
        // family is split.
        QVERIFY(long_.size() > 40000 - family.size());
        QVERIFY(long_.endsWith(family));
    }

    // '<', '>' and '&' become entities, so "<!channel>" and "<@U1>" reach Slack as text and not as
    // mentions. The JSON writer then escapes the quotes, the newline and '/', and wraps the result
    // under the key "text".
    void webhookBodyEscapesSlackMarkup()
    {
        QCOMPARE(slackWebhookBody(QStringLiteral("<!channel> A&B <@U1> > \"引用\"\n/x")),
                 QByteArray("{\"text\":\"&lt;!channel&gt; A&amp;B &lt;@U1&gt; &gt; \\\"引用\\\"\\n\\/x\"}"));
    }

    // Answer lines are tab-separated. A "CH" line needs an id and a name, and lines with fewer
    // pieces or with other tags are ignored. The "SELF" line always comes first and may carry a
    // workspace name after "・".
    void parseSlackChannels_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<SlackChannel>>("channels");
        const QString self = S::slackSelfChannel;
        QTest::newRow("own messages first, short channel lines skipped")
            << "CH\tC1\t#general\nSELF\tU9\nCH\tC2\nCH\tC3\trandom"
            << QList<SlackChannel>{{"U9", self}, {"C1", "#general"}, {"C3", "#random"}};
        // Pieces are trimmed, extra pieces are ignored, and a name such as "##dev#" loses its '#'
        // signs and gets exactly one in front.
        QTest::newRow("workspace name and trimmed pieces")
            << "SELF\tU9\t Acme \n\n  CH \t C1 \t ##dev# \textra\nnoise\tline\n"
            << QList<SlackChannel>{{"U9", self + QStringLiteral("・Acme")}, {"C1", "#dev"}};
        // Empty pieces between consecutive tabs are dropped before the pieces are counted, so this
        // line still has its three pieces.
        QTest::newRow("empty pieces between tabs are dropped")
            << "CH\t\tC1\t\tgeneral" << QList<SlackChannel>{{"C1", "#general"}};
        QTest::newRow("prose") << "チャンネルが見つかりませんでした。" << QList<SlackChannel>{};
    }
    void parseSlackChannels()
    {
        QFETCH(QString, answer);
        QFETCH(QList<SlackChannel>, channels);
        QCOMPARE(sharing::parseSlackChannels(answer), channels);
    }

    // The cache is used only while it is younger than 3600 s, and a timestamp in the future still
    // counts. An empty list, broken JSON, any element without a name, or a QString in place of
    // QByteArray rejects the whole cache.
    void channelCache_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("used");
        const QVariant one = QByteArray("[{\"id\":\"C1\",\"name\":\"#general\"}]");
        QTest::newRow("3599 s old") << one << qint64(3599) << true;
        QTest::newRow("3600 s old") << one << qint64(3600) << false;
        QTest::newRow("from the future") << one << qint64(-500) << true;
        QTest::newRow("empty list") << QVariant(QByteArray("[]")) << qint64(0) << false;
        QTest::newRow("not JSON") << QVariant(QByteArray("[{")) << qint64(0) << false;
        QTest::newRow("element without name")
            << QVariant(QByteArray("[{\"id\":\"C1\",\"name\":\"#a\"},{\"id\":\"C2\"}]")) << qint64(0) << false;
        QTest::newRow("not data") << QVariant(QStringLiteral("[]")) << qint64(0) << false;
    }
    // Both values go into the shared Preferences singleton, with the timestamp stored as now minus
    // the age. The same now goes to cachedSlackChannels, so 3599 s stays inside the hour and 3600
    // s does not.
    void channelCache()
    {
        QFETCH(QVariant, data);
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, used);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Preferences &prefs = Preferences::instance();
        prefs.setValue(prefs::slackChannelsCache, data);
        prefs.setValue(prefs::slackChannelsAt, now.addSecs(-ageSeconds));
        const auto cached = cachedSlackChannels(now);
        QCOMPARE(cached.has_value(), used);
        if (used)
            QCOMPARE(*cached, (QList<SlackChannel>{{"C1", "#general"}}));

        // Without a timestamp, even a valid list is not used.
        prefs.remove(prefs::slackChannelsAt);
        QVERIFY(!cachedSlackChannels(now));
    }

    void destinationLabel_data()
    {
        QTest::addColumn<QString>("webhook");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("label");
        const QString none = QStringLiteral("(none)");
        QTest::newRow("webhook") << "https://hooks.slack.com/services/T/B/x" << "C1" << S::slackLabelWebhook;
        QTest::newRow("prefix but no URL still names the webhook")
            << "https://hooks.slack.com/ not a url" << "" << S::slackLabelWebhook;
        QTest::newRow("capital scheme is no webhook")
            << "HTTPS://hooks.slack.com/services/x" << "C1" << "Slack のチャンネル C1（Claude Code の Slack 連携）";
        QTest::newRow("channel") << "" << "C1" << "Slack のチャンネル C1（Claude Code の Slack 連携）";
        QTest::newRow("nothing") << "http://hooks.slack.com/services/x" << "" << none;
    }
    void destinationLabel()
    {
        QFETCH(QString, webhook);
        QFETCH(QString, channel);
        QFETCH(QString, label);
        // The channel comes from preferences, so each row overwrites the shared value before the
        // call.
        Preferences::instance().setValue(prefs::slackChannel, channel);
        QCOMPARE(slackDestinationLabel(webhook).value_or(QStringLiteral("(none)")), label);
    }

    void notionBlock_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("block");
        // Builds the compact JSON the writer should emit, with keys in sorted order. "heading_2",
        // "heading_3" and "bulleted_list_item" sort before "object", so their content key comes
        // first. "paragraph" sorts after "object", so its content key follows it.
        const auto block = [](const char *type, const char *content) {
            const QByteArray t(type);
            const QByteArray inner = '"' + t + "\":{\"rich_text\":[{\"text\":{\"content\":\"" + content + "\"}}]}";
            // Keys in the order the JSON writer sorts them.
            return t < QByteArray("object") ? '{' + inner + ",\"object\":\"block\",\"type\":\"" + t + "\"}"
                                            : "{\"object\":\"block\"," + inner + ",\"type\":\"" + t + "\"}";
        };
        // "## " maps to heading_3 and "# " to heading_2, with the marker removed. A check box
        // keeps "[ ] " in its text, and an indented or deeper line becomes a paragraph holding the
        // whole line.
        QTest::newRow("## heading") << "## 決定事項" << block("heading_3", "決定事項");
        QTest::newRow("# heading") << "# 週次定例" << block("heading_2", "週次定例");
        QTest::newRow("list item") << "- 来週リリース" << block("bulleted_list_item", "来週リリース");
        QTest::newRow("check box keeps its box") << "- [ ] 送る" << block("bulleted_list_item", "[ ] 送る");
        QTest::newRow("deeper heading is a paragraph") << "### 小" << block("paragraph", "### 小");
        QTest::newRow("indented list line is a paragraph") << "  - 字下げ" << block("paragraph", "  - 字下げ");
        QTest::newRow("text") << "普通の文" << block("paragraph", "普通の文");
    }
    void notionBlock()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, block);
        // value_or with an empty array makes a failed compaction compare unequal rather than
        // throw.
        QCOMPARE(json::compact(sharing::notionBlock(line)).value_or(QByteArray()), block);
    }

    void notionBlocksLimits()
    {
        // Reads rich_text[0].text.content from under the key named by the block's own type.
        const auto content = [](const QJsonValue &b) {
            const QString type = b[QStringLiteral("type")].toString();
            return b[type][QStringLiteral("rich_text")][0][QStringLiteral("text")][QStringLiteral("content")].toString();
        };
        // Cut to 1900 characters before the prefix is taken off.
        QCOMPARE(text::graphemeCount(content(sharing::notionBlock(repeated(QStringLiteral("が"), 2500)))), 1900);
        QCOMPARE(text::graphemeCount(content(sharing::notionBlock(QStringLiteral("## ") + repeated(QStringLiteral("あ"), 2500)))),
                 1897);

        // Each round adds a text line, an empty line and a whitespace-only line. Blank lines make
        // no block, so 150 blocks would result, but only the first 100 are kept.
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("行%1").arg(i) << QString() << QStringLiteral(" \t ");
        const QJsonArray blocks = notionBlocks(lines.join(u'\n'));
        QCOMPARE(blocks.size(), 100);
        QCOMPARE(content(blocks.first()), QStringLiteral("行1"));
        QCOMPARE(content(blocks.last()), QStringLiteral("行100"));
        // Text made only of whitespace gives no blocks at all.
        QCOMPARE(notionBlocks(QStringLiteral("\n  \n\t")).size(), 0);
    }

    // An address in angle brackets is taken out of its name, a bare address stays, and a plain
    // name such as "鈴木" gives nothing.
    void emailAddresses_data()
    {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("bracketed, bare, name only")
            << QStringList{"山田 太郎 <yamada@example.com>", "b@example.org", "鈴木"}
            << QStringList{"yamada@example.com", "b@example.org"};
        // Without a closing '>', the whole text is kept as it stands, while "名前 <なし" gives
        // nothing.
        QTest::newRow("unclosed bracket is a bare text")
            << QStringList{"名 <x@example.com", "名前 <なし"} << QStringList{"名 <x@example.com"};
        // An empty pair of brackets still gives an entry, the empty string.
        QTest::newRow("empty brackets give an empty address") << QStringList{"空 <>"} << QStringList{""};
        // Only the first bracket pair of an attendee is used, and equal addresses are not merged.
        QTest::newRow("first pair wins, duplicates stay")
            << QStringList{"a <b@x> <c@y>", "b@x"} << QStringList{"b@x", "b@x"};
    }
    void emailAddresses()
    {
        QFETCH(QStringList, attendees);
        QFETCH(QStringList, addresses);
        Recording r;
        r.attendees = attendees;
        QCOMPARE(sharing::emailAddresses(r), addresses);
        QCOMPARE(sharing::emailAddresses(Recording{}), QStringList());
    }

    // '?', '=', '&' and ',' inside the title, the summary or an address are percent-encoded, so
    // the link keeps exactly three recipients and two query items, subject and body.
    void mailLinkPartsStayApart()
    {
        Recording r;
        r.title = QStringLiteral("定例&cc=spy@evil.example\n");
        const QString summary = QStringLiteral("# 定例\n## 決定\n- **A** をやる\n本文 ?bcc=spy@evil.example&to=x <y>");
        const QStringList to{"a@example.com", "b@example.org?bcc=spy@evil.example", "c@x,d@y"};
        const QByteArray encoded = thankYouMailUrl(r, summary, to).toEncoded();
        // '@' stays as it is, while the comma inside "c@x,d@y" becomes %2C, so that address stays
        // one recipient.
        QVERIFY(encoded.startsWith("mailto:a@example.com,b@example.org%3Fbcc%3Dspy@evil.example,c@x%2Cd@y?subject="));

        const MailParts parts = splitMailto(encoded);
        QCOMPARE(parts.to, (QByteArrayList{"a@example.com", "b@example.org?bcc=spy@evil.example", "c@x,d@y"}));
        QCOMPARE(parts.items.size(), 2);
        QCOMPARE(parts.items[0].first, QByteArray("subject"));
        // The title's trailing newline shows as a space inside the subject's brackets.
        QCOMPARE(parts.items[0].second, QStringLiteral("本日の打ち合わせのお礼（定例&cc=spy@evil.example ）"));
        QCOMPARE(parts.items[1].first, QByteArray("body"));
        // The body is the greeting plus the converted summary. The title is dropped and the
        // heading is plain text, and "**" is removed entirely rather than turned into '*'.
        QCOMPARE(parts.items[1].second,
                 S::mailGreeting + QStringLiteral("決定\n• A をやる\n本文 ?bcc=spy@evil.example&to=x <y>"));
    }

    void mailLinkWithoutRecipientsAndLongBody()
    {
        Recording r;
        r.title = QStringLiteral("長い会議");
        // Passing an empty recipient list gives "mailto:" with no path.
        const QByteArray encoded = thankYouMailUrl(r, QStringLiteral("**") + repeated(QStringLiteral("字"), 7000), {}).toEncoded();
        QVERIFY(encoded.startsWith("mailto:?subject="));
        const MailParts parts = splitMailto(encoded);
        QVERIFY(parts.to.isEmpty());
        QCOMPARE(parts.items[0].second, QStringLiteral("本日の打ち合わせのお礼（長い会議）"));
        const QString body = parts.items[1].second;
        // The body, greeting included, is cut to 6000 graphemes.
        QCOMPARE(text::graphemeCount(body), 6000);
        QVERIFY(!body.contains(u'*'));
        QVERIFY(body.startsWith(S::mailGreeting + QStringLiteral("字字")));
    }
};

HARKLOG_TEST_MAIN(TestOutboundText)
#include "test_outbound_text.moc"
