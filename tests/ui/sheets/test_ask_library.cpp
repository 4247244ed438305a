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

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace harklog;

namespace {

const QString sdkClient = QStringLiteral(SDK_CLIENT_DIR);

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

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

} // namespace

class TestAskLibrary : public QObject {
    Q_OBJECT
private slots:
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
        write(claude, "#!/bin/sh\nexec '" + node.toUtf8() + "' '" + sdkClient.toUtf8() + "/claude.mjs' \"$@\"\n");
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // With the data folder named by XDG_DATA_HOME and with the default one
    // under HOME; the program and the server keep the test's time zone, which
    // is not the machine's.
    void answerComesFromTheServer_data()
    {
        QTest::addColumn<bool>("xdgDataHome");
        QTest::newRow("XDG_DATA_HOME set") << true;
        QTest::newRow("default data folder") << false;
    }

    void answerComesFromTheServer()
    {
        QFETCH(bool, xdgDataHome);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        if (!xdgDataHome)
            qunsetenv("XDG_DATA_HOME");
        const QString root = Library::recordingsRoot();
        QVERIFY(root.startsWith(xdgDataHome ? QString::fromUtf8(dataHome)
                                            : QDir::homePath() + QStringLiteral("/.local/share/")));
        QDir(root).removeRecursively();
        const auto cleanUp = qScopeGuard([&] { QDir(root).removeRecursively(); });
        addRecording(root, QStringLiteral("北米代理店との定例"), QDateTime(QDate(2025, 3, 4), QTime(10, 0)),
                     "[00:00] 自分：始めます\n[00:05] 相手：来週までに見積もりを送ります\n");
        addRecording(root, QStringLiteral("1on1"), QDateTime(QDate(2025, 3, 5), QTime(9, 0)),
                     "[00:00] 自分：雑談です\n");
        Preferences::instance().remove(prefs::askHistory);

        Application app(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        app.show();
        app.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        auto *search = app.window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        search->setFocus();
        QTest::keyClick(search, Qt::Key_K, Qt::ControlModifier);
        AskSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = app.window().findChild<AskSheet *>()) && sheet->isVisible());
        auto *question = sheet->findChild<QPlainTextEdit *>(QStringLiteral("askQuestion"));
        QTRY_VERIFY(question->hasFocus());
        // Typed through the input method, as Japanese is.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("「見積もり」の話をしたのはいつ？"));
        QApplication::sendEvent(question, &commit);
        QTest::keyClick(question, Qt::Key_Return, Qt::ControlModifier);

        auto *answer = sheet->findChild<MarkdownText *>(QStringLiteral("askAnswer"));
        auto *error = sheet->findChild<QLabel *>(QStringLiteral("askError"));
        QTRY_VERIFY_WITH_TIMEOUT(!answer->text().isEmpty() || !error->text().isEmpty(), 30000);
        QCOMPARE(error->text(), QString());
        // The title and the time are the server's: the question names neither.
        const QStringList lines = answer->text().split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("録音は 2 件あります。"));
        QCOMPARE(lines.value(3), QStringLiteral("- [00:05] 相手：来週までに見積もりを送ります"));
        QCOMPARE(lines.value(5), QStringLiteral("出典：北米代理店との定例（2025年3月4日 10:00）"));
    }
};

HARKLOG_TEST_GUI_MAIN(TestAskLibrary)
#include "test_ask_library.moc"
