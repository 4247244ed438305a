/*
 * Builds the prompts and the MCP configuration for questions over the recordings and for a summary
 * that uses mail, then runs them through runClaude. ask passes a configuration naming the
 * companion server beside the program's binary, with the environment it needs, and allows only
 * askAllowedTools; summarizeWithMail allows the mail tools and passes no configuration.
 */
#include "ask.h"

#include "claude_runner.h"
#include "summary_strings.h"

#include "common/json.h"
#include "common/text.h"
#include "common/time.h"
#include "platform/paths.h"

#include <QJsonObject>

namespace harklog {

namespace S = strings::summary;

QString companionServerPath()
{
    return paths::programFolder() + QStringLiteral("/quorvix-mcp");
}

QString askMcpConfig(const QString &serverPath, const QMap<QString, QString> &environment)
{
    // The server entry holds only the command, plus "env" when there is something to pass.
    QJsonObject server{{QStringLiteral("command"), serverPath}};
    if (!environment.isEmpty()) {
        QJsonObject env;
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        server.insert(QStringLiteral("env"), env);
    }
    const QJsonObject servers{{QStringLiteral("quorvix"), server}};
    const QJsonObject config{{QStringLiteral("mcpServers"), servers}};
    // If compact yields nothing, the configuration is an empty string rather than an error.
    return QString::fromUtf8(json::compact(config).value_or(QByteArray()));
}

QMap<QString, QString> askServerEnvironment()
{
    QMap<QString, QString> env;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is passed on; any other value leaves the server with its
    // default.
    if (dataHome.startsWith(u'/'))
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    const QString zone = qEnvironmentVariable("TZ");
    if (!zone.isEmpty())
        env.insert(QStringLiteral("TZ"), zone);
    return env;
}

QString askDateText(const QDateTime &now)
{
    return timeutil::formatJapaneseSkeleton(now, QStringLiteral("yMMMdEEE"));
}

QString askPrompt(const QString &question, const QDateTime &now)
{
    return S::askPreamble + askDateText(now) + S::askQuestionSeparator + question;
}

QString mailAwarePrompt(const QString &request, const QStringList &addresses)
{
    QStringList lines;
    for (const QString &address : addresses)
        lines << text::singleLine(address);
    return S::mailHead + lines.join(u'、') + S::mailTail + request;
}

QCoro::Task<Result<QString>> ask(QString question)
{
    const QString config = askMcpConfig(companionServerPath(), askServerEnvironment());
    // The date in the prompt is taken from the local clock at the time of the call.
    const QString prompt = askPrompt(question, QDateTime::currentDateTime());
    co_return co_await runClaude(prompt, askAllowedTools, QStringLiteral("sonnet"), config);
}

QCoro::Task<Result<QString>> summarizeWithMail(QString request, QStringList addresses)
{
    const QString prompt = mailAwarePrompt(request, addresses);
    co_return co_await runClaude(prompt, mailAllowedTools, QStringLiteral("sonnet"));
}

} // namespace harklog
