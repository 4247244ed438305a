/*
 * Checks the two texts ConnectModel builds from a server path: a JSON configuration under
 * "mcpServers" and a `claude mcp add` command. It also checks its clipboard copies and its default
 * path. texts_data gives each path with the exact escaped form expected in each text, and texts
 * compares both outputs with them. It then parses the JSON back to show the path survives
 * unchanged. copies and defaultPathIsBesideTheProgram work on model instances rather than the
 * static builders.
 */
#include "test_env.h"

#include "ui/sheets/connect_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

using namespace harklog;

class TestConnectModel : public QObject {
    Q_OBJECT
private slots:
    // Each row holds a raw path, its form inside the JSON string value, and its form inside the
    // command's double quotes. The two escapings differ, so each row has its own expected value
    // for each text.
    void texts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("configValue");
        QTest::addColumn<QString>("commandWord");
        QTest::newRow("plain") << "/opt/harklog/bin/quorvix-mcp" << "/opt/harklog/bin/quorvix-mcp"
                               << "/opt/harklog/bin/quorvix-mcp";
        QTest::newRow("spaces and Japanese") << "/home/me/My Apps/録音/quorvix-mcp"
                                             << "/home/me/My Apps/録音/quorvix-mcp"
                                             << "/home/me/My Apps/録音/quorvix-mcp";
        // A quote and a backslash are special both in JSON and inside double quotes in a shell, so
        // both texts give each one a backslash: /a"b\c becomes /a\"b\\c.
        QTest::newRow("quote and backslash") << "/a\"b\\c/quorvix-mcp" << "/a\\\"b\\\\c/quorvix-mcp"
                                             << "/a\\\"b\\\\c/quorvix-mcp";
        // JSON leaves $ and ` alone, but the command word escapes them so a shell neither expands
        // $HOME nor runs `x`.
        QTest::newRow("dollar and backquote") << "/$HOME/`x`/quorvix-mcp" << "/$HOME/`x`/quorvix-mcp"
                                              << "/\\$HOME/\\`x\\`/quorvix-mcp";
        QTest::newRow("control characters") << QString("/a\nb\tc\x01/quorvix-mcp")
                                            << "/a\\nb\\tc\\u0001/quorvix-mcp"
                                            << QString("/a\nb\tc\x01/quorvix-mcp");
    }
    void texts()
    {
        QFETCH(QString, path);
        QFETCH(QString, configValue);
        QFETCH(QString, commandWord);
        const QString config = ConnectModel::configText(path);
        // The layout is compared exactly: two-space indentation and no trailing newline, so any
        // change in configText's spacing fails here.
        QCOMPARE(config, QStringLiteral("{\n  \"mcpServers\": {\n    \"quorvix\": {\n      \"command\": \"") + configValue
                             + QStringLiteral("\"\n    }\n  }\n}"));
        // The configuration is valid JSON that names the path unchanged.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(config.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // For every row, including the control characters, the parsed command is the raw path, so
        // the escaping loses nothing.
        QCOMPARE(doc.object()["mcpServers"].toObject()["quorvix"].toObject()["command"].toString(), path);
        QCOMPARE(ConnectModel::commandText(path),
                 QStringLiteral("claude mcp add --scope user quorvix -- \"") + commandWord + u'"');
    }

    void copies()
    {
        ConnectModel model(QStringLiteral("/usr/bin/quorvix-mcp"));
        // Before any copy, the status message is empty.
        QCOMPARE(model.copied(), QString());
        model.copyConfig();
        // copyConfig puts config() on the clipboard unchanged.
        QCOMPARE(QGuiApplication::clipboard()->text(), model.config());
        QCOMPARE(model.copied(), QStringLiteral("Claudeの設定をコピーしました"));
        model.copyCommand();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("claude mcp add --scope user quorvix -- \"/usr/bin/quorvix-mcp\""));
        QCOMPARE(model.copied(), QStringLiteral("コマンドをコピーしました。ターミナルに貼り付けて実行してください"));
    }

    void defaultPathIsBesideTheProgram()
    {
        ConnectModel model;
        QVERIFY(model.serverPath().endsWith(QStringLiteral("/quorvix-mcp")));
        // With no path given, the model points at a file named quorvix-mcp in the running
        // executable's own directory.
        QCOMPARE(QFileInfo(model.serverPath()).path(), QCoreApplication::applicationDirPath());
    }
};

// The clipboard needs a QGuiApplication, which is why it is the application type here.
HARKLOG_TEST_MAIN_IMPL(TestConnectModel, QGuiApplication)
#include "test_connect_model.moc"
