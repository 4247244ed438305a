// A question asked in the window reaches the library through the companion
// server: Ctrl+K, the question typed, Ctrl+Return; the stand-in `claude`
// starts the server the program configured, speaks MCP to it with the official
// client, and answers from what the server returned.
#include "library/library.h"
#include "library/recording.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/components/markdown_text.h"
#include "ui/sheets/ask_sheet.h"

#include "test_env.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace harklog;

namespace {

// A build-time path to the folder holding claude.mjs and its node_modules.
const QString sdkClient = QStringLiteral(SDK_CLIENT_DIR);

// Creates the parent folders, then truncates and writes. A failed open or a short write ends the
// run with qFatal.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Writes one recording folder under root. The folder name is the date formatted, so 2025-03-04
// 10:00 becomes "2025-03-04_100000". It holds info.json from Recording::encode and the transcript
// as given.
void addRecording(const QString &root, const QString &title, const QDateTime &date, const QByteArray &transcript)
{
    Recording r;
    r.id = date.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    r.title = title;
    r.date = date;
    r.duration = 1800;
    r.audioName = QStringLiteral("audio.m4a");
    write(root + u'/' + r.id + QStringLiteral("/info.json"), *r.encode());
    write(root + u'/' + r.id + QStringLiteral("/transcript.txt"), transcript);
}

// Runs `program` as from a terminal: the prompt on standard input, the
// user's environment. Standard output, or standard error on failure.
QString runInTerminal(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    // The environment starts empty. Only these four variables are copied, plus a PATH that puts
    // ~/.local/bin first, so the claude script is found and nothing else leaks in from the test's
    // environment.
    QProcess process;
    QProcessEnvironment env;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "TZ", "LANG"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    env.insert(QStringLiteral("PATH"), QDir::homePath() + QStringLiteral("/.local/bin:/usr/bin:/bin"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    // Closing the write channel after the input gives the program end of input, so a reader of
    // standard input can finish.
    process.write(input);
    process.closeWriteChannel();
    // A process that never starts also fails waitForFinished, and errorString says why.
    if (!process.waitForFinished(30000))
        return QStringLiteral("did not start or end: ") + process.errorString();
    // A crash or a non-zero exit returns standard error, so the caller's message shows the
    // failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestAskLibrary : public QObject {
    Q_OBJECT
private slots:
    // The whole test case is skipped when node or the MCP SDK is missing, because the claude
    // script below needs both.
    void initTestCase()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed; scripts/install-deps installs it");
        if (!QFile::exists(sdkClient + QStringLiteral("/node_modules/@modelcontextprotocol/sdk/package.json")))
            QSKIP("@modelcontextprotocol/sdk is not installed in tests/tools/sdk_client; scripts/install-deps "
                  "installs it (npm ci)");
        // Where the program looks for the tool; the tool's own PATH may not hold node.
        const QString claude = QDir::homePath() + QStringLiteral("/.local/bin/claude");
        // The script runs node by its absolute path on claude.mjs and passes every argument
        // through unchanged.
        write(claude, "#!/bin/sh\nexec '" + node.toUtf8() + "' '" + sdkClient.toUtf8() + "/claude.mjs' \"$@\"\n");
        // Owner-only read, write and execute make the script runnable by the program and by
        // runInTerminal.
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // With the data folder named by XDG_DATA_HOME and with the default one
    // under HOME; the program and the server keep the test's time zone, which
    // is not the machine's.
    void answerComesFromTheServer_data()
    {
        QTest::addColumn<bool>("xdgDataHome");
        // 36000 lines of one line per second span ten hours.
        QTest::addColumn<int>("linesBefore"); // of the meeting, before the words asked about
        QTest::newRow("XDG_DATA_HOME set") << true << 1;
        QTest::newRow("default data folder") << false << 1;
        QTest::newRow("a meeting of ten hours") << true << 36000;
    }

    void answerComesFromTheServer()
    {
        QFETCH(bool, xdgDataHome);
        QFETCH(int, linesBefore);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // The guard puts XDG_DATA_HOME back when the function returns, including when a check
        // fails early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        if (!xdgDataHome)
            qunsetenv("XDG_DATA_HOME");
        const QString root = Library::recordingsRoot();
        // recordingsRoot follows XDG_DATA_HOME when it is set, and otherwise ~/.local/share.
        QVERIFY(root.startsWith(xdgDataHome ? QString::fromUtf8(dataHome)
                                            : QDir::homePath() + QStringLiteral("/.local/share/")));
        QDir(root).removeRecursively();
        const auto cleanUp = qScopeGuard([&] { QDir(root).removeRecursively(); });
        QByteArray transcript;
        // Each line's stamp is minutes and seconds from i. For example, i=61 gives "[01:01]" and
        // i=35999 gives "[599:59]". The line asked about comes last, after every filler line.
        for (int i = 0; i < linesBefore; ++i)
            transcript += QStringLiteral("[%1:%2] 自分：%3番目の話です\n").arg(i / 60, 2, 10, QChar(u'0'))
                              .arg(i % 60, 2, 10, QChar(u'0')).arg(i).toUtf8();
        addRecording(root, QStringLiteral("北米代理店との定例"), QDateTime(QDate(2025, 3, 4), QTime(10, 0)),
                     transcript + "[00:05] 相手：来週までに見積もりを送ります\n");
        addRecording(root, QStringLiteral("1on1"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)),
                     "[00:00] 自分：雑談です\n");
        // Removing the ask history keeps an earlier question out of the sheet.
        Preferences::instance().remove(prefs::askHistory);

        Application app(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        app.show();
        app.window().activateWindow();
        // Ctrl+K only reaches the window once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        auto *search = app.window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        search->setFocus();
        // Sent while the search field has focus, so the shortcut must work from a text field.
        QTest::keyClick(search, Qt::Key_K, Qt::ControlModifier);
        AskSheet *sheet = nullptr;
        // The assignment inside the condition keeps polling until the sheet exists and is visible.
        QTRY_VERIFY((sheet = app.window().findChild<AskSheet *>()) && sheet->isVisible());
        auto *question = sheet->findChild<QPlainTextEdit *>(QStringLiteral("askQuestion"));
        QTRY_VERIFY(question->hasFocus());
        // Typed through the input method, as Japanese is.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("「見積もり」の話をしたのはいつ？"));
        QApplication::sendEvent(question, &commit);
        // Ctrl+Return submits the question.
        QTest::keyClick(question, Qt::Key_Return, Qt::ControlModifier);

        auto *answer = sheet->findChild<MarkdownText *>(QStringLiteral("askAnswer"));
        auto *error = sheet->findChild<QLabel *>(QStringLiteral("askError"));
        // Waits for either an answer or an error, so a failure reports the error text below
        // instead of timing out silently.
        QTRY_VERIFY_WITH_TIMEOUT(!answer->text().isEmpty() || !error->text().isEmpty(), 30000);
        QCOMPARE(error->text(), QString());
        // The title and the time are the server's: the question names neither.
        const QStringList lines = answer->text().split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("録音は 2 件あります。"));
        QCOMPARE(lines.value(3), QStringLiteral("- [00:05] 相手：来週までに見積もりを送ります"));
        QCOMPARE(lines.value(5), QStringLiteral("出典：北米代理店との定例（2025年3月4日 10:00）"));
    }

    // The registration sheet's two texts, pasted where it says, give the
    // user's own `claude` the program's library: the command into a
    // terminal, the configuration into the client's configuration file.
    void registrationTextsWork()
    {
        const QString root = Library::recordingsRoot();
        QDir(root).removeRecursively();
        // The cleanup removes the recordings and the client configuration file in HOME, which the
        // registration command may leave behind.
        const auto cleanUp = qScopeGuard([&] {
            QDir(root).removeRecursively();
            QFile::remove(QDir::homePath() + QStringLiteral("/.claude.json"));
        });
        addRecording(root, QStringLiteral("北米代理店との定例"), QDateTime(QDate(2025, 3, 4), QTime(10, 0)),
                     "[00:05] 相手：来週までに見積もりを送ります\n");

        Application app(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        // Triggering the action opens the registration sheet, as the menu entry does.
        app.findChild<QAction *>(QStringLiteral("connectAction"))->trigger();
        QDialog *sheet = nullptr;
        QTRY_VERIFY((sheet = app.window().findChild<QDialog *>(QStringLiteral("connectSheet"))) && sheet->isVisible());
        // The two texts are read as the user would copy them from the labels.
        const QString command = sheet->findChild<QLabel *>(QStringLiteral("commandText"))->text();
        const QString config = sheet->findChild<QLabel *>(QStringLiteral("configText"))->text();

        // The server the texts name is the one built beside the program.
        const QString server = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvix-mcp");
        QVERIFY(QFileInfo(server).isExecutable());
        // The command must end with the quoted path of the server beside the program.
        QVERIFY2(command.endsWith(u'"' + server + u'"'), qPrintable(command));

        // -p with only the three library tools allowed.
        const QStringList ask{QStringLiteral("-p"), QStringLiteral("--allowedTools"),
                              QStringLiteral("mcp__quorvix__list_recordings,mcp__quorvix__search_recordings,"
                                             "mcp__quorvix__get_transcript")};
        const QByteArray question = "質問：「見積もり」の話は？";
        const QString claude = QDir::homePath() + QStringLiteral("/.local/bin/claude");
        // The command runs through sh -c with the terminal-like environment, and must report that
        // the server was added.
        QCOMPARE(runInTerminal(QStringLiteral("sh"), {QStringLiteral("-c"), command}).trimmed(),
                 QStringLiteral("Added stdio MCP server quorvix"));
        // The question goes in on standard input, and the answer must cite the recording.
        const QString registered = runInTerminal(claude, ask, question);
        QVERIFY2(registered.contains(QStringLiteral("出典：北米代理店との定例")), qPrintable(registered));

        // Removes the registration the command made, so a cited answer here comes through the
        // configuration file passed with --mcp-config.
        QFile::remove(QDir::homePath() + QStringLiteral("/.claude.json"));
        const QString file = QDir::homePath() + QStringLiteral("/claude_desktop_config.json");
        write(file, config.toUtf8());
        const QString configured = runInTerminal(
            claude, ask + QStringList{QStringLiteral("--strict-mcp-config"), QStringLiteral("--mcp-config"), file},
            question);
        QVERIFY2(configured.contains(QStringLiteral("出典：北米代理店との定例")), qPrintable(configured));
    }
};

HARKLOG_TEST_GUI_MAIN(TestAskLibrary)
#include "test_ask_library.moc"
