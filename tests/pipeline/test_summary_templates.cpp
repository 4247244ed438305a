/*
 * Pins the summary prompt material: each template body's exact UTF-8 size and heading, the
 * template order, the fallback for unknown names, complete prompts against stored fixture files,
 * the cleanup of model output, the slide and recording context sections, the summary engine choice
 * and the web assistant list. The byte counts work as checksums, so an edit to any template text
 * must update these counts and the prompt fixtures together.
 */
#include "fixtures.h"
#include "test_env.h"

#include "library/summary_names.h"
#include "pipeline/summary_context.h"
#include "pipeline/summary_strings.h"
#include "pipeline/summary_templates.h"

#include <QFile>

using namespace harklog;
namespace S = harklog::strings::summary;


class TestSummaryTemplates : public QObject {
    Q_OBJECT
private slots:
    void templates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("heading");
        // Byte counts are of the UTF-8 encoding; the heading strings include the trailing space
        // some bodies put after their title.
        QTest::newRow("録音メモ") << "録音メモ" << 545 << "\n# 録音メモ\n";
        QTest::newRow("議事録") << "議事録" << 565 << "\n# 議事録 \n";
        QTest::newRow("やることだけ") << "やることだけ" << 455 << "\n# やること \n";
        QTest::newRow("3行まとめ") << "3行まとめ" << 245 << "\n# 3行まとめ \n";
        QTest::newRow("考えの整理") << "考えの整理" << 410 << "\n# 考えの整理 \n";
    }

    void templates()
    {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QFETCH(QString, heading);
        const QString body = templateBody(name);
        QCOMPARE(body.toUtf8().size(), bytes);
        QVERIFY(body.contains(heading));
        // Bodies never end in a newline; prompt assembly supplies its own separators.
        QVERIFY(!body.endsWith(u'\n'));
    }

    void order()
    {
        QStringList names;
        for (const auto &t : summaryTemplates())
            names << t.name;
        // The template list must match the library's name list entry for entry, in the same order.
        QCOMPARE(names, summaryTemplateNames);
        QCOMPARE(names.first(), QStringLiteral("録音メモ"));
        QCOMPARE(S::summaryPreamble.toUtf8().size(), 527);
    }

    // Matching is exact: a trailing blank, an empty name or a prefix all fall back to the memo
    // body.
    void unknownNameGivesDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("trailing blank") << "議事録 ";
        QTest::newRow("empty") << "";
        QTest::newRow("other") << "議事";
    }

    void unknownNameGivesDefault()
    {
        QFETCH(QString, name);
        QCOMPARE(templateBody(name), S::memoBody);
    }

    void promptFixtures()
    {
        const QString one = buildSummaryPrompt(QStringLiteral("3行まとめ"), QStringLiteral("[00:01] 自分：こんにちは"), {});
        QCOMPARE(one.toUtf8(), fixture("prompt_three_lines.txt"));

        const QList<Slide> slides{
            {QStringLiteral("slide-0001.png"), 62, QStringLiteral("売上\n前年比 120% 達成")},
            {QStringLiteral("slide-0002.png"), 70, QStringLiteral("短い")},
            {QStringLiteral("slide-0003.png"), 3725, QStringLiteral("次回の\n議題\nと\n担当")},
        };
        // The context starts with a blank line and ends with the slides section, as promptContext
        // would build it.
        const QString context = QStringLiteral("\n\n会議名：定例\n参加者：山田 <yamada@example.com>\n")
            + slidesPromptSection(slides);
        const QString prompt = buildSummaryPrompt(QStringLiteral("録音メモ"),
                                                  QStringLiteral("[00:00] 自分：始めます\n[00:05] 相手：はい\n"), context);
        QCOMPARE(prompt.toUtf8(), fixture("prompt_memo_context.txt"));
    }

    // Rules shown: leading blank lines and a first line equal to the template's own heading are
    // removed, whitespace including U+3000 ignored; a parenthesised note on a heading is cut only
    // when that exact heading is in the template's body; everything else, indents and trailing
    // lines included, stays.
    void clean_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("leading blanks and heading go")
            << "録音メモ" << "\n \n# 録音メモ\n\n## 要点（3〜5行）\n- 売上の話" << "\n## 要点\n- 売上の話";
        QTest::newRow("heading trimmed of blanks") << "議事録" << "\u3000# 議事録 \t\n本文" << "本文";
        QTest::newRow("other heading stays") << "やることだけ" << "# やること\n## 自分のやること（チェックボックス。1行に「何を・誰から頼まれたか・いつまでに」）"
                                             << "# やること\n## 自分のやること";
        QTest::newRow("only the first line") << "録音メモ" << "本文\n# 録音メモ" << "本文\n# 録音メモ";
        QTest::newRow("bracketless stays") << "録音メモ" << "## 要点\n  - a  " << "## 要点\n  - a  ";
        QTest::newRow("bracket not in body stays") << "録音メモ" << "## 要点（たくさん）" << "## 要点（たくさん）";
        QTest::newRow("full-width indent is cut") << "録音メモ" << "\u3000## 要点（3〜5行）\u3000" << "## 要点";
        QTest::newRow("other template's heading stays")
            << "録音メモ" << "## 宿題（担当・内容・期限）" << "## 宿題（担当・内容・期限）";
        // Input of only blank lines, full-width space included, cleans to an empty string.
        QTest::newRow("only blank lines") << "録音メモ" << "\n \t\n\u3000\n" << "";
        QTest::newRow("trailing lines kept") << "3行まとめ" << "## まとめ（ちょうど3行。1行40字以内。何の話か・決まったこと・次にやること）\nA\n\n"
                                            << "## まとめ\nA\n\n";
    }

    void clean()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(cleanSummary(in, tpl), out);
    }

    void slides()
    {
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        QCOMPARE(slidesPromptSection({}), QString());
        // Ten characters (here ten emoji of seven code points each) are not enough.
        QCOMPARE(slidesPromptSection({{"a", 1, family.repeated(10)}, {"b", 2, QStringLiteral("0123456789")}}), QString());
        QCOMPARE(slidesPromptSection({{"a", 1, family.repeated(11)}}),
                 S::slidesHeader + QStringLiteral("[00:01] ") + family.repeated(11));

        QString lines;
        QList<Slide> many;
        // 31 slides go in but only the first 30 are listed; slide i sits at i × 61 s, so slide 2
        // reads [02:02].
        for (int i = 0; i < 31; ++i) {
            many.append({QStringLiteral("s%1").arg(i), i * 61, QStringLiteral("スライド番号は %1 です\r\nです").arg(i, 3)});
            if (i < 30)
                lines += (i ? QStringLiteral("\n") : QString())
                    + QStringLiteral("[%1:%2] ").arg(i * 61 / 60, 2, 10, QChar(u'0')).arg(i * 61 % 60, 2, 10, QChar(u'0'))
                    + QStringLiteral("スライド番号は %1 です  です").arg(i, 3);
        }
        QCOMPARE(slidesPromptSection(many), S::slidesHeader + lines);

        const QString longText = QString(1000, u'字');
        // 1000 characters are cut to 400, and 3725 s reads [62:05], minutes not rolled into hours.
        QCOMPARE(slidesPromptSection({{"x", 3725, longText}}), S::slidesHeader + QStringLiteral("[62:05] ") + QString(400, u'字'));
    }

    void context_data()
    {
        QTest::addColumn<QVariant>("calendarTitle");
        QTest::addColumn<QVariant>("attendees");
        QTest::addColumn<QVariant>("tracks");
        QTest::addColumn<QString>("slideText");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("context");
        const QVariant none;
        const QString memoHead = QStringLiteral("録った本人のメモ（文字起こしより優先して信じる）：\n");
        // A whitespace-only memo and no other data give an empty context; any content is led by a
        // blank line.
        QTest::newRow("nothing to say") << none << none << none << QString() << QStringLiteral(" \n\t") << QString();
        QTest::newRow("memo alone, trimmed")
            << none << none << none << QString() << QStringLiteral("  決定\n") << QStringLiteral("\n\n") + memoHead + QStringLiteral("決定");
        // Present but empty attendee and track lists still produce the speaker line, with the
        // generic word for the other party.
        QTest::newRow("empty attendees, tracks present")
            << none << QVariant(QStringList()) << QVariant(QStringList()) << QString() << QString()
            << QStringLiteral("\n\n文字起こしの「自分」は録った本人、「相手」はオンラインの相手の声。");
        // With an attendee, the speaker line names them by the part before the address; lines come
        // in this order: title, attendees, speakers, slides, memo.
        QTest::newRow("every line, in order")
            << QVariant(QStringLiteral("定例")) << QVariant(QStringList{QStringLiteral("山田 <y@example.com>")})
            << QVariant(QStringList{QStringLiteral("mic.caf")}) << QStringLiteral("スライドの文字がここにあります")
            << QStringLiteral("メモ")
            << QStringLiteral("\n\n会議名：定例\n参加者（自分以外）：山田 <y@example.com>\n"
                              "文字起こしの「自分」は録った本人、「山田」はオンラインの相手の声。\n")
                   + S::slidesHeader + QStringLiteral("[00:05] スライドの文字がここにあります\n") + memoHead + QStringLiteral("メモ");
        // A present but empty title still writes its line: presence of the value decides, not its
        // content.
        QTest::newRow("an empty calendar title still says so")
            << QVariant(QString()) << none << none << QString() << QString() << QStringLiteral("\n\n会議名：");
    }
    void context()
    {
        QFETCH(QVariant, calendarTitle);
        QFETCH(QVariant, attendees);
        QFETCH(QVariant, tracks);
        QFETCH(QString, slideText);
        QFETCH(QString, memo);
        QFETCH(QString, context);
        Recording r;
        if (calendarTitle.isValid())
            r.calendarTitle = calendarTitle.toString();
        if (attendees.isValid())
            r.attendees = attendees.toStringList();
        if (tracks.isValid())
            r.tracks = tracks.toStringList();
        QList<Slide> slides;
        if (!slideText.isEmpty())
            slides.append({QStringLiteral("0001_00005.jpg"), 5, slideText});
        QCOMPARE(promptContext(r, slides, memo), context);
    }

    void summaryEngine_data()
    {
        QTest::addColumn<QString>("sumEngine");
        QTest::addColumn<bool>("claude");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("probes");
        // Probe strings record which checks ran and in what order: C is always asked first when it
        // may win, M only when needed, and an unknown setting behaves as auto.
        QTest::newRow("auto, both") << "auto" << true << true << "claude" << "C";
        QTest::newRow("auto, local only") << "auto" << false << true << "mac" << "CM";
        QTest::newRow("auto, none") << "auto" << false << false << "" << "CM";
        QTest::newRow("claude without the tool") << "claude" << false << true << "mac" << "CM";
        QTest::newRow("mac never asks for the tool") << "mac" << true << false << "" << "M";
        QTest::newRow("mac") << "mac" << true << true << "mac" << "M";
        QTest::newRow("unknown value as auto") << "gpt" << true << false << "claude" << "C";
    }
    void summaryEngine()
    {
        QFETCH(QString, sumEngine);
        QFETCH(bool, claude);
        QFETCH(bool, local);
        QFETCH(QString, engine);
        QFETCH(QString, probes);
        QString asked;
        const QString chosen = effectiveSummaryEngine(
            sumEngine, [&] { asked += u'C'; return claude; }, [&] { asked += u'M'; return local; });
        QCOMPARE(chosen, engine);
        QCOMPARE(asked, probes);
    }

    void webAssistants()
    {
        QStringList names;
        // Three assistants, each linked over https; the first opens at /new and the last at /app.
        for (const AIApp &app : aiApps()) {
            names << app.name;
            QCOMPARE(app.url.scheme(), QStringLiteral("https"));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Claude"), QStringLiteral("ChatGPT"), QStringLiteral("Gemini")}));
        QCOMPARE(aiApps().first().url.path(), QStringLiteral("/new"));
        QCOMPARE(aiApps().last().url.path(), QStringLiteral("/app"));
    }
};

HARKLOG_TEST_MAIN(TestSummaryTemplates)
#include "test_summary_templates.moc"
