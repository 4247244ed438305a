/*
 * Tests two text readers on fixed inputs. transcript::parse turns a transcript into Turn records,
 * each with optional seconds, an optional speaker and text. The markdown helpers splitLines,
 * classify and inlineSpans split a note into lines, give each line a kind with indent, tick and
 * marker, and cut inline text into styled spans. Each reader has a table of named rows and a slot
 * that fetches a row, runs the reader and compares the result field by field.
 */
#include "test_env.h"

#include "ui/components/markdown_model.h"
#include "ui/components/transcript_model.h"

#include <QCoreApplication>

#include <limits>

using namespace harklog;
using transcript::Turn;
using Turns = QList<Turn>;
using markdown::Line;
using markdown::LineKind;
using markdown::Span;
using Spans = QList<Span>;

namespace {

// Builds a Turn with a time and no speaker, the shape expected for a stamped line whose text does
// not read as "name: text".
Turn timed(double sec, const QString &text)
{
    return {sec, std::nullopt, text};
}
Turn spoken(double sec, const QString &who, const QString &text)
{
    return {sec, who, text};
}
// Builds a Turn with neither time nor speaker, the shape expected for lines without a well-formed
// stamp.
Turn untimed(const QString &text)
{
    return {std::nullopt, std::nullopt, text};
}
// Only the text is set, so every style flag keeps its default and the span stands for unstyled
// text.
Span plain(const QString &s)
{
    return Span{s};
}

} // namespace

namespace QTest {
// QTest calls this to print a Turn when a comparison fails, with an absent time or speaker printed
// as "-"; qstrdup returns a heap copy that QTest frees after printing.
template <> char *toString(const Turn &t)
{
    return qstrdup(QStringLiteral("{%1, %2, \"%3\"}")
                       .arg(t.sec ? QString::number(*t.sec) : QStringLiteral("-"), t.who.value_or(QStringLiteral("-")),
                            t.text)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestReadingModels : public QObject {
    Q_OBJECT
private slots:
    // A stamp is minutes and two-digit seconds, so "[01:02]" gives 62 and "[75:00]" gives 4500,
    // with neither field capped at 59. A speaker needs a colon after a short name without blanks;
    // a name of 21 characters, or one holding a space, keeps the whole line as text. Lines without
    // a readable stamp become untimed turns ending in one "。", and untimed sentences are regrouped
    // three to a turn with the blanks around them dropped.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Turns>("turns");
        // After the ASCII colon the blank before "はい" stays in the text; the full-width colon in
        // the first line has no blank after it to keep.
        QTest::newRow("speaker turns") << QStringLiteral("[00:05] 自分：こんにちは\n[01:02] 田中: はい")
                                       << Turns{spoken(5, "自分", "こんにちは"), spoken(62, "田中", " はい")};
        QTest::newRow("ideographic space after the stamp")
            << QStringLiteral("[0:07]\u3000相手：どうも") << Turns{spoken(7, "相手", "どうも")};
        QTest::newRow("paragraph") << QStringLiteral("[02:30] 今日は予算の話です")
                                   << Turns{timed(150, "今日は予算の話です")};
        QTest::newRow("name with a blank is a paragraph")
            << QStringLiteral("[00:01] Tanaka Taro: hello") << Turns{timed(1, "Tanaka Taro: hello")};
        QTest::newRow("name of 21 characters") << QStringLiteral("[00:01] 一二三四五六七八九十一二三四五六七八九十一：x")
                                               << Turns{timed(1, "一二三四五六七八九十一二三四五六七八九十一：x")};
        QTest::newRow("short words before a colon read as a speaker")
            << QStringLiteral("[00:09] 結論：来週やる") << Turns{spoken(9, "結論", "来週やる")};
        QTest::newRow("minutes past an hour, seconds past 59")
            << QStringLiteral("[75:00] a\n[00:99] b") << Turns{timed(4500, "a"), timed(99, "b")};
        // The stamp is rejected, so the whole line, stamp included, becomes the text with "。"
        // added.
        QTest::newRow("one-digit seconds are untimed")
            << QStringLiteral("[00:5] 短い") << Turns{untimed("[00:5] 短い。")};
        QTest::newRow("no closing bracket") << QStringLiteral("[00:05 閉じない")
                                            << Turns{untimed("[00:05 閉じない。")};
        QTest::newRow("full-width digits are untimed")
            << QStringLiteral("[００:０５] 全角") << Turns{untimed("[００:０５] 全角。")};
        QTest::newRow("seven sentences in threes")
            << QStringLiteral(" 一。 二 。三。四。五。六。七。 ")
            << Turns{untimed("一。二。三。"), untimed("四。五。六。"), untimed("七。")};
        // Lines holding only spaces, tabs or ideographic spaces yield no turns, the same as an
        // empty string.
        QTest::newRow("blank lines") << QStringLiteral("\n  \n\t\n\u3000\n") << Turns{};
        QTest::newRow("empty") << QString() << Turns{};
        QTest::newRow("empty text after the colon") << QStringLiteral("[00:03] 自分：")
                                                    << Turns{spoken(3, "自分", "")};
        // A CRLF file: "$" stops before the CR as ICU's does; no "。" row of a CR.
        QTest::newRow("CRLF") << QStringLiteral("[00:05] 自分：はい\r\n一文です。\r\n")
                              << Turns{spoken(5, "自分", "はい"), untimed("一文です。")};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Turns, turns);
        QCOMPARE(transcript::parse(text), turns);
    }

    // The minute count is beyond any integer type: 99999999999999999999 minutes times 60 is about
    // 6e21 seconds, which qFuzzyCompare accepts. Four hundred nines exceed the double range (about
    // 1.8e308), so the second check asks only for a finite number.
    void absurdTimeStaysFinite()
    {
        const Turns huge = transcript::parse(QStringLiteral("[99999999999999999999:00] 大きい"));
        QCOMPARE(huge.size(), 1);
        QVERIFY(qFuzzyCompare(*huge[0].sec, 6e21));
        QCOMPARE(huge[0].text, QStringLiteral("大きい"));
        const QString digits(400, u'9');
        const Turns turns = transcript::parse(QStringLiteral("[%1:00] x").arg(digits));
        QCOMPARE(turns.size(), 1);
        QVERIFY(turns[0].sec && std::isfinite(*turns[0].sec));
    }

    // Line fields in order are kind, indent, checked, marker and content. Headings go up to three
    // hashes and drop their leading blanks. Expected indents put bullets 2 above check items; four
    // leading spaces add 32, three add 16 and a tab adds none. A check box with no text after it
    // falls back to a bullet whose content is "[ ]".
    void classify_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Line>("expected");
        QTest::newRow("indented heading has no indent") << QStringLiteral("  ## 決定") << Line{LineKind::Heading2, 0, false, {}, "決定"};
        QTest::newRow("h1") << QStringLiteral("# 要約") << Line{LineKind::Heading1, 0, false, {}, "要約"};
        QTest::newRow("h3") << QStringLiteral("### 次") << Line{LineKind::Heading3, 0, false, {}, "次"};
        QTest::newRow("four hashes") << QStringLiteral("#### 四") << Line{LineKind::Paragraph, 0, false, {}, "#### 四"};
        QTest::newRow("empty check item is a bullet") << QStringLiteral("- [ ] ") << Line{LineKind::Bullet, 2, false, {}, "[ ]"};
        QTest::newRow("ticked") << QStringLiteral("- [x] 済み") << Line{LineKind::CheckItem, 0, true, {}, "済み"};
        QTest::newRow("ticked capital") << QStringLiteral("    - [X] 済み") << Line{LineKind::CheckItem, 32, true, {}, "済み"};
        QTest::newRow("open") << QStringLiteral("- [ ] まだ") << Line{LineKind::CheckItem, 0, false, {}, "まだ"};
        QTest::newRow("nakaguro") << QStringLiteral("・項目") << Line{LineKind::Bullet, 2, false, {}, "項目"};
        // Only the "・" marker is removed; a space after it stays in the content.
        QTest::newRow("nakaguro keeps the space") << QStringLiteral("・ 項目") << Line{LineKind::Bullet, 2, false, {}, " 項目"};
        QTest::newRow("bold is a paragraph") << QStringLiteral("**太字**") << Line{LineKind::Paragraph, 0, false, {}, "**太字**"};
        QTest::newRow("star bullet") << QStringLiteral("* **太字**") << Line{LineKind::Bullet, 2, false, {}, "**太字**"};
        // A number followed by a period and digits is not a list marker, so the line stays a
        // paragraph.
        QTest::newRow("decimal") << QStringLiteral("3.14 円") << Line{LineKind::Paragraph, 0, false, {}, "3.14 円"};
        QTest::newRow("numbered paren") << QStringLiteral("12) 項目") << Line{LineKind::Numbered, 0, false, "12)", "項目"};
        QTest::newRow("numbered full-width digits") << QStringLiteral("１. 項目") << Line{LineKind::Numbered, 0, false, "１.", "項目"};
        QTest::newRow("four spaces") << QStringLiteral("    - 深い") << Line{LineKind::Bullet, 34, false, {}, "深い"};
        QTest::newRow("three spaces") << QStringLiteral("   - 浅い") << Line{LineKind::Bullet, 18, false, {}, "浅い"};
        QTest::newRow("tab") << QStringLiteral("\t- タブ") << Line{LineKind::Bullet, 2, false, {}, "タブ"};
        // A dash rule may be padded with spaces. Three stars stay a paragraph, and "- - -" is a
        // bullet holding "- -".
        QTest::newRow("rule with spaces") << QStringLiteral("  ---  ") << Line{LineKind::Rule, 0, false, {}, {}};
        QTest::newRow("three stars") << QStringLiteral("***") << Line{LineKind::Paragraph, 0, false, {}, "***"};
        QTest::newRow("dash space dash") << QStringLiteral("- - -") << Line{LineKind::Bullet, 2, false, {}, "- -"};
        QTest::newRow("empty") << QString() << Line{LineKind::Spacer, 0, false, {}, {}};
        QTest::newRow("blanks") << QStringLiteral(" \u3000\t") << Line{LineKind::Spacer, 0, false, {}, {}};
    }
    void classify()
    {
        QFETCH(QString, line);
        QFETCH(Line, expected);
        const Line got = markdown::classify(line);
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.indent, expected.indent);
        QCOMPARE(got.checked, expected.checked);
        QCOMPARE(got.marker, expected.marker);
        QCOMPARE(got.content, expected.content);
    }

    // splitLines splits only on "\n". An empty string is one empty line, a trailing newline adds
    // an empty last line, and a CR before the newline stays on its line.
    void lines()
    {
        QCOMPARE(markdown::splitLines(QString()), QStringList{QString()});
        QCOMPARE(markdown::splitLines(QStringLiteral("a\n")), (QStringList{"a", ""}));
        QCOMPARE(markdown::splitLines(QStringLiteral("a\r\nb")), (QStringList{"a\r", "b"}));
    }

    // Span fields in order are text, strong, emphasis, code, strike and link. Link targets have
    // their entities decoded. javascript: and file: links and images keep only their label or alt
    // text. Raw HTML and block syntax such as quotes, headings and list markers stay literal.
    // Backslash escapes and character references become plain characters.
    void inlineSpans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Spans>("spans");
        Span bold{QStringLiteral("太字"), true};
        Span em{QStringLiteral("斜体"), false, true};
        Span code{QStringLiteral("a<b>"), false, false, true};
        Span strike{QStringLiteral("消し"), false, false, false, true};
        Span link{QStringLiteral("ページ"), false, false, false, false, QStringLiteral("https://example.com/a?b=1&c=2")};
        QTest::newRow("plain") << QStringLiteral("ただの文") << Spans{plain("ただの文")};
        QTest::newRow("bold") << QStringLiteral("前**太字**後") << Spans{plain("前"), bold, plain("後")};
        QTest::newRow("emphasis and code") << QStringLiteral("*斜体*と`a<b>`")
                                           << Spans{em, plain("と"), code};
        QTest::newRow("strike") << QStringLiteral("~~消し~~") << Spans{strike};
        QTest::newRow("link") << QStringLiteral("[ページ](https://example.com/a?b=1&amp;c=2)") << Spans{link};
        QTest::newRow("unsafe link is text") << QStringLiteral("[押す](javascript:alert(1))") << Spans{plain("押す")};
        QTest::newRow("file link is text") << QStringLiteral("[秘密](file:///etc/passwd)") << Spans{plain("秘密")};
        QTest::newRow("raw html stays text") << QStringLiteral("<b>x</b> <script>y</script>")
                                             << Spans{plain("<b>x</b> <script>y</script>")};
        QTest::newRow("image shows its alt text") << QStringLiteral("![図](https://e.com/x.png)") << Spans{plain("図")};
        QTest::newRow("entities") << QStringLiteral("&lt;tag&gt; &#x41; &amp;") << Spans{plain("<tag> A &")};
        QTest::newRow("leading spaces kept") << QStringLiteral("  前**太字**") << Spans{plain("  前"), bold};
        QTest::newRow("quote shown literally") << QStringLiteral("> 引用 **x**") << Spans{plain("> 引用 **x**")};
        QTest::newRow("heading shown literally") << QStringLiteral("# 見出し") << Spans{plain("# 見出し")};
        QTest::newRow("list shown literally") << QStringLiteral("1. 一") << Spans{plain("1. 一")};
        QTest::newRow("escapes") << QStringLiteral("\\*星\\*") << Spans{plain("*星*")};
        QTest::newRow("empty") << QString() << Spans{};
    }
    // Sizes are compared first so the loop never indexes past the end of either list.
    void inlineSpans()
    {
        QFETCH(QString, text);
        QFETCH(Spans, spans);
        const Spans got = markdown::inlineSpans(text);
        QCOMPARE(got.size(), spans.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].text, spans[i].text);
            QCOMPARE(got[i].strong, spans[i].strong);
            QCOMPARE(got[i].emphasis, spans[i].emphasis);
            QCOMPARE(got[i].code, spans[i].code);
            QCOMPARE(got[i].strike, spans[i].strike);
            QCOMPARE(got[i].link, spans[i].link);
        }
    }
};

HARKLOG_TEST_MAIN(TestReadingModels)
#include "test_reading_models.moc"
