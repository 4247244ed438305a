// The ask sheet: the stored history's decoding and limits, and the sheet by
// objectName with the fake `claude` answering.
#include "ui/sheets/ask_model.h"
#include "ui/sheets/ask_sheet.h"
#include "ui/sheets/sheets_strings.h"

#include "common/time.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/components/markdown_text.h"

#include "fake_claude.h"
#include "test_env.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace harklog;
namespace S = harklog::strings::sheets;

namespace {

// Looks up a child by objectName and type. If nothing matches, qFatal aborts the run, so a renamed
// widget fails loudly instead of leaving a null pointer.
template <typename T> T *find(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Builds a fake claude reply from stdout text, a delay in milliseconds and an exit code. The
// defaults give an immediate, successful answer.
test::FakeClaude::Reply says(const QByteArray &out, int delayMs = 0, int exitCode = 0)
{
    test::FakeClaude::Reply r;
    r.out = out;
    r.delayMs = delayMs;
    r.exitCode = exitCode;
    return r;
}

// Gives an AskFn that never runs a process. It counts each call through the pointer and answers
// with "答え：" followed by the question, so "質問51" gets "答え：質問51". The counter must outlive the
// model.
AskModel::AskFn answering(int *calls)
{
    return [calls](QString q) -> QCoro::Task<Result<QString>> {
        ++*calls;
        co_return QStringLiteral("答え：") + q;
    };
}

} // namespace

class TestAskSheet : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function. Removing both keys stops history or a pending prefill from
    // one test leaking into the next.
    void init()
    {
        Preferences::instance().remove(prefs::askHistory);
        Preferences::instance().remove(prefs::askPrefill);
    }

    // Each row gives the raw stored bytes and how many entries decodeHistory must return. Per the
    // rows, only a JSON array of objects with a text q, a text a and a numeric at decodes. A
    // single bad element empties the whole list, unknown keys are ignored, and a fractional at is
    // accepted.
    void historyDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::newRow("absent") << QByteArray() << 0;
        QTest::newRow("garbage") << QByteArray("\x01{[") << 0;
        QTest::newRow("object, not array") << QByteArray("{\"q\":\"a\"}") << 0;
        QTest::newRow("at as text") << QByteArray("[{\"q\":\"a\",\"a\":\"b\",\"at\":\"2024-01-01\"}]") << 0;
        QTest::newRow("missing key") << QByteArray("[{\"q\":\"a\",\"at\":1}]") << 0;
        QTest::newRow("one bad element spoils all")
            << QByteArray("[{\"q\":\"a\",\"a\":\"b\",\"at\":1},{\"q\":1,\"a\":\"b\",\"at\":1}]") << 0;
        QTest::newRow("extra key ignored") << QByteArray("[{\"q\":\"a\",\"a\":\"b\",\"at\":1.5,\"x\":true}]") << 1;
        QTest::newRow("empty array") << QByteArray("[]") << 0;
    }
    void historyDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QCOMPARE(AskModel::decodeHistory(bytes).size(), entries);
    }

    // Asks 51 times in a row. Storage keeps the newest 50, newest first, so 質問1 drops out and the
    // list runs from 質問51 down to 質問2. Only 20 of those are shown.
    void historyKeepsFiftyShowsTwenty()
    {
        int calls = 0;
        AskModel m(nullptr, answering(&calls));
        for (int i = 1; i <= 51; ++i) {
            m.setQuestion(QStringLiteral("質問%1").arg(i));
            // waitFor runs each ask to completion, so every entry is stored before the next
            // question is set.
            QCoro::waitFor(m.ask());
        }
        QCOMPARE(calls, 51);
        const QJsonArray stored = QJsonDocument::fromJson(Preferences::instance().bytes(prefs::askHistory)).array();
        QCOMPARE(stored.size(), 50);
        QCOMPARE(stored.first()[QStringLiteral("q")].toString(), QStringLiteral("質問51"));
        QCOMPARE(stored.last()[QStringLiteral("q")].toString(), QStringLiteral("質問2"));
        // The stored at is a number of seconds on the timeutil reference scale. It is compared
        // with now, allowing 60 seconds of slack.
        const double now = timeutil::toReferenceSeconds(QDateTime::currentDateTimeUtc());
        QVERIFY(stored.first()[QStringLiteral("at")].isDouble());
        QVERIFY(qAbs(stored.first()[QStringLiteral("at")].toDouble() - now) < 60);
        QCOMPARE(AskModel::shownHistory().size(), 20);
        QCOMPARE(m.answer(), QStringLiteral("答え：質問51"));
    }

    // Four questions count as blank: empty, spaces and a tab, newlines, and an ideographic space
    // (U+3000) followed by a newline. Each leaves canAsk false, and ask then calls nothing.
    void blankQuestionsAndPrefill()
    {
        int calls = 0;
        AskModel m(nullptr, answering(&calls));
        for (const QString &blank : {QString(), QStringLiteral("  \t"), QStringLiteral("\n\n"), QStringLiteral("\u3000\n")}) {
            m.setQuestion(blank);
            QVERIFY(!m.canAsk());
            QCoro::waitFor(m.ask());
        }
        QCOMPARE(calls, 0);

        // A blank prefill is still taken out of the preferences, but nothing is asked.
        Preferences::instance().setValue(prefs::askPrefill, QStringLiteral(" \n"));
        QCoro::waitFor(m.askPrefill());
        QVERIFY(!Preferences::instance().contains(prefs::askPrefill));
        QCOMPARE(calls, 0);

        // A real prefill is consumed, becomes the model's question and is asked exactly once.
        Preferences::instance().setValue(prefs::askPrefill, QStringLiteral("先週の決定は？"));
        QCoro::waitFor(m.askPrefill());
        QVERIFY(!Preferences::instance().contains(prefs::askPrefill));
        QCOMPARE(calls, 1);
        QCOMPARE(m.question(), QStringLiteral("先週の決定は？"));
        // With the key already removed, a second askPrefill asks nothing.
        QCoro::waitFor(m.askPrefill());
        QCOMPARE(calls, 1);
    }

    // Plain Return and keypad Enter only insert line breaks. Ctrl+Return and Ctrl+keypad Enter
    // ask. While an answer is pending the button shows its busy label, is disabled, and the busy
    // row is visible.
    void keysThatAsk()
    {
        test::FakeClaude claude;
        claude.setReply(says("## 答え\n- 来週リリース"));
        AskSheet sheet(new AskModel);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *question = find<QPlainTextEdit>(&sheet, "askQuestion");
        auto *ask = find<QPushButton>(&sheet, "askButton");
        QVERIFY(!ask->isEnabled());
        question->setFocus();

        // Text committed by an input method, then a bare Return and Enter: no ask.
        QInputMethodEvent commit;
        // Text is sent as an input-method commit, the way a Japanese input method delivers it,
        // rather than as key clicks.
        commit.setCommitString(QStringLiteral("展示会の結論は"));
        QApplication::sendEvent(question, &commit);
        QTest::keyClick(question, Qt::Key_Return);
        QTest::keyClick(question, Qt::Key_Enter, Qt::KeypadModifier);
        // The short wait gives a wrongly triggered ask time to reach the fake claude before the
        // runs are counted.
        QTest::qWait(100);
        QCOMPARE(claude.runs().size(), 0);
        QVERIFY(ask->isEnabled());
        // Both key presses left line breaks, and the question is later recorded with them
        // unchanged.
        QCOMPARE(question->toPlainText(), QStringLiteral("展示会の結論は\n\n"));

        QTest::keyClick(question, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(ask->text(), S::askBusyButton);
        QVERIFY(!ask->isEnabled());
        QVERIFY(find<QWidget>(&sheet, "askBusyRow")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(ask->isEnabled(), 30000);
        QCOMPARE(claude.runs().size(), 1);
        QCOMPARE(find<MarkdownText>(&sheet, "askAnswer")->text(), QStringLiteral("## 答え\n- 来週リリース"));
        QCOMPARE(AskModel::history().first().q, QStringLiteral("展示会の結論は\n\n"));

        // The keypad's Enter with Ctrl asks too.
        QTest::keyClick(question, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        // The question text is still in the field, so this second ask sends it again and adds a
        // second history row.
        QTRY_COMPARE_WITH_TIMEOUT(claude.runs().size(), 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(ask->isEnabled(), 30000);

        // A history row shows its entry again without asking.
        const QList<QPushButton *> rows = sheet.findChildren<QPushButton *>(QStringLiteral("askHistoryItem"));
        QCOMPARE(rows.size(), 2);
        // Clicking a history row puts its question back into the field. The run count staying at 2
        // shows that nothing new was asked.
        rows.last()->click();
        QCOMPARE(question->toPlainText(), QStringLiteral("展示会の結論は\n\n"));
        QCOMPARE(claude.runs().size(), 2);
    }

    void failureShowsInRed()
    {
        test::FakeClaude claude;
        // An empty reply with exit code 1 must make the error label appear, and the failed ask
        // must not be stored in history.
        claude.setReply(says("", 0, 1));
        AskSheet sheet(new AskModel);
        sheet.show();
        auto *question = find<QPlainTextEdit>(&sheet, "askQuestion");
        question->setPlainText(QStringLiteral("何？"));
        find<QPushButton>(&sheet, "askButton")->click();
        auto *error = find<QLabel>(&sheet, "askError");
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 30000);
        // The error text is shown as plain text, so the command's output can never be read as
        // markup.
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QVERIFY(AskModel::history().isEmpty());
    }

    // A question of 400 characters without a blank stays one line cut with
    // "…" at the sheet's width: nothing scrolls sideways and the answer keeps
    // the sheet's width. Its tool tip is the question as plain text.
    void longQuestionStaysOneLine()
    {
        // The long question is 400 copies of one character with no break point. The markup entry
        // contains tags and an entity, to check that both rows show their text literally.
        const QString longQuestion = QString(400, QChar(u'問'));
        const QString markup = QStringLiteral("<b>太字</b>&amp; ですか？");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // History is written straight to the preferences. The encoded value is dereferenced, so
        // encoding must succeed. Entry order makes the long question the first row.
        Preferences::instance().setValue(
            prefs::askHistory, *AskModel::encodeHistory({{longQuestion, QStringLiteral("## 答え\n- はい"), now},
                                                         {markup, QStringLiteral("いいえ"), now}}));
        AskSheet sheet(new AskModel);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QList<QPushButton *> rows = sheet.findChildren<QPushButton *>(QStringLiteral("askHistoryItem"));
        QCOMPARE(rows.size(), 2);
        rows.first()->click(); // shows the stored answer beside the long question
        auto *answer = find<MarkdownText>(&sheet, "askAnswer");
        QTRY_VERIFY(answer->isVisible());
        // A brief wait lets the layout settle before its geometry is measured.
        QTest::qWait(50);

        auto *scroll = sheet.findChild<QScrollArea *>();
        QWidget *viewport = scroll->viewport();
        // Nothing may scroll sideways. The scroll bar is hidden with a maximum of 0, the content
        // fits inside the viewport, and the right edges of the row and the answer lie within the
        // viewport.
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY(scroll->widget()->width() <= viewport->width());
        QVERIFY(sheet.width() <= 680);
        for (QWidget *w : {static_cast<QWidget *>(rows.first()), static_cast<QWidget *>(answer)})
            QVERIFY2(w->mapTo(viewport, QPoint(w->width(), 0)).x() <= viewport->width(), w->objectName().toUtf8());

        QPushButton *row = rows.first();
        // The row is elided to a single line ending in U+2026. Its text fits inside the button
        // width, and its height stays below two line spacings plus 12 pixels.
        QVERIFY(row->text().endsWith(QChar(0x2026)));
        QVERIFY(row->text().size() < longQuestion.size());
        QVERIFY(!row->text().contains(u'\n'));
        QVERIFY(row->fontMetrics().horizontalAdvance(row->text()) <= row->width());
        QVERIFY(row->sizeHint().height() < 2 * row->fontMetrics().lineSpacing() + 12);
        // The tool tip passes through convertFromPlainText, so any markup in the question is
        // escaped rather than rendered.
        QCOMPARE(row->toolTip(), Qt::convertFromPlainText(longQuestion));
        QCOMPARE(rows.last()->toolTip(), Qt::convertFromPlainText(markup));
        // A QPushButton treats a single ampersand as a shortcut marker, so the row doubles every
        // ampersand to display it literally.
        QCOMPARE(rows.last()->text(), QString(markup).replace(QLatin1Char('&'), QStringLiteral("&&")));

        // A narrower sheet cuts it shorter; wider again, longer.
        const QString wide = row->text();
        // Resizing elides the text again. Returning to 680 gives exactly the earlier text, which
        // shows the cut is made from the full question each time, not from the previous cut.
        sheet.resize(480, 560);
        QTRY_VERIFY(row->text().size() < wide.size());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        sheet.resize(680, 560);
        QTRY_COMPARE(row->text(), wide);
    }

    // The answer to a question asked in a sheet that was closed meanwhile
    // shows at once in the sheet that is open when it arrives.
    void lateAnswerShowsInTheOpenSheet()
    {
        test::FakeClaude claude;
        // The 3-second delay keeps claude running while the first sheet is closed and deleted.
        claude.setReply(says("遅れて来た答え", 3000));
        auto *first = new AskSheet(new AskModel);
        first->show();
        find<QPlainTextEdit>(first, "askQuestion")->setPlainText(QStringLiteral("あとで届く？"));
        find<QPushButton>(first, "askButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(claude.runs().size(), 1, 30000);
        QTest::keyClick(first, Qt::Key_Escape);
        delete first;

        AskSheet second(new AskModel);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // While the answer is still pending, there is no history entry and no row.
        QVERIFY(AskModel::history().isEmpty()); // still on its way
        QVERIFY(second.findChildren<QPushButton *>(QStringLiteral("askHistoryItem")).isEmpty());
        // When the answer arrives, the open second sheet gains its row without being reopened.
        QTRY_COMPARE_WITH_TIMEOUT(second.findChildren<QPushButton *>(QStringLiteral("askHistoryItem")).size(), 1, 30000);
        QPushButton *row = second.findChild<QPushButton *>(QStringLiteral("askHistoryItem"));
        QTRY_VERIFY(row->isVisible());
        QCOMPARE(row->text(), QStringLiteral("あとで届く？"));
        // The open sheet's own state is its own: no answer shows until the row is chosen.
        QVERIFY(!find<MarkdownText>(&second, "askAnswer")->isVisible());
        row->click();
        QCOMPARE(find<MarkdownText>(&second, "askAnswer")->text(), QStringLiteral("遅れて来た答え"));
    }

    void closingMidAnswerKeepsTheEntry()
    {
        test::FakeClaude claude;
        // An 800 ms delay means the sheet is hidden and deleted before the answer arrives. The
        // entry must still be stored afterwards with its question and answer.
        claude.setReply(says("遅い答え", 800));
        auto *sheet = new AskSheet(new AskModel);
        sheet->show();
        find<QPlainTextEdit>(sheet, "askQuestion")->setPlainText(QStringLiteral("残る？"));
        find<QPushButton>(sheet, "askButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(claude.runs().size(), 1, 30000);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        delete sheet;
        QTRY_COMPARE_WITH_TIMEOUT(AskModel::history().size(), 1, 30000);
        // The stored time cannot be predicted, so the comparison copies at from the entry itself.
        QCOMPARE(AskModel::history().first(), (AskEntry{QStringLiteral("残る？"), QStringLiteral("遅い答え"),
                                                       AskModel::history().first().at}));
    }
};

HARKLOG_TEST_GUI_MAIN(TestAskSheet)
#include "test_ask_sheet.moc"
