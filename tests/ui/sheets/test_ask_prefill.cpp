// A question that another program leaves under "askPrefill" while HARKLOG
// runs is asked when the user opens the ask sheet with Ctrl+K.
#include "library/library.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/components/markdown_text.h"
#include "ui/sheets/ask_model.h"
#include "ui/sheets/ask_sheet.h"

#include "fake_claude.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace harklog;

class TestAskPrefill : public QObject {
    Q_OBJECT
private slots:
    // Starts the whole Application, then has a separate shell process append the key to the
    // preferences file on disk. Ctrl+K must open the sheet with that question filled in, send it
    // once to the fake claude and show its reply. The key must then be gone from the file, and the
    // history must hold exactly one entry.
    void prefillWrittenFromOutsideIsAsked()
    {
        // The fake claude answers every run in this test with the reply below. The later checks
        // compare against this reply and count its runs.
        test::FakeClaude claude;
        test::FakeClaude::Reply reply;
        reply.out = "外から頼まれた答え";
        claude.setReply(reply);
        QDir().mkpath(Library::recordingsRoot());
        Preferences &prefs = Preferences::instance();
        // Clearing the history first means the final count of one can only come from the prefilled
        // question.
        prefs.remove(prefs::askHistory);
        prefs.setValue(prefs::tpl, QStringLiteral("議事録")); // the file exists and the program has read it
        // The key must be absent before start-up, so the question can only come from the outside
        // write made after the window is active.
        QVERIFY(!prefs.contains(prefs::askPrefill));

        Application app(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        app.show();
        app.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        // Starting the application must not create the key by itself.
        QVERIFY(!prefs.contains(prefs::askPrefill));

        // Another program appends the key to the preferences file.
        const QString question = QStringLiteral("先週の会議で決まったことは？");
        // Under sh -c, the first argument after the script becomes $0 (here the preferences file
        // path) and the next becomes $1 (the question). The script adds a fresh [General] line and
        // the key to the end of the file, leaving the rest untouched.
        const QByteArray script = "printf '\\n[General]\\naskPrefill=%s\\n' \"$1\" >> \"$0\"";
        QByteArray out;
        // On a nonzero exit, the captured output of the shell is printed as the failure message.
        QVERIFY2(test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(script), prefs.fileName(), question},
                           &out) == 0,
                 out.constData());

        auto *search = app.window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search);
        search->setFocus();
        QTest::keyClick(search, Qt::Key_K, Qt::ControlModifier);
        AskSheet *sheet = nullptr;
        // The sheet can appear a few event-loop turns after the key press, so the check is polled.
        // The assignment inside the condition keeps the pointer for the checks that follow.
        QTRY_VERIFY((sheet = app.window().findChild<AskSheet *>()) && sheet->isVisible());
        QCOMPARE(sheet->findChild<QPlainTextEdit *>(QStringLiteral("askQuestion"))->toPlainText(), question);
        QTRY_COMPARE_WITH_TIMEOUT(claude.runs().size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->findChild<MarkdownText *>(QStringLiteral("askAnswer"))->text(),
                                  QStringLiteral("外から頼まれた答え"), 30000);
        // The question's UTF-8 bytes must reach the fake claude's input.
        QVERIFY(claude.runs().first().input.contains(question.toUtf8()));

        // Asked once: the key is gone from the file itself.
        QFile file(prefs.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reading the raw file, rather than the Preferences object, proves the removal was written
        // to disk.
        QVERIFY(!file.readAll().contains("askPrefill"));
        QCOMPARE(AskModel::history().size(), 1);
        QCOMPARE(AskModel::history().first().q, question);
    }
};

HARKLOG_TEST_GUI_MAIN(TestAskPrefill)
#include "test_ask_prefill.moc"
