/*
 * Runs the `claude` command-line tool once on a prompt and returns its trimmed standard output, or
 * an outbound error. runClaude finds the executable at fixed paths, writes the prompt into a
 * private folder, builds arguments and a fixed environment, and runs the tool with standard input
 * and standard error bound to files there. It then reads the error file, removes the folder and
 * judges the outcome. claudeArguments chooses between a run with no tools at all and one limited
 * to the caller's allowed tools.
 */
#include "claude_runner.h"

#include "summary_strings.h"

#include "common/fileio.h"
#include "common/common_strings.h"
#include "common/text.h"
#include "platform/paths.h"
#include "platform/process/private_folder.h"
#include "platform/process/process_runner.h"

#include <QFileInfo>

namespace harklog {

namespace S = strings::summary;

QStringList claudeCandidates()
{
    // Checked in this order, the user's own install first; PATH is not searched.
    return {paths::home() + QStringLiteral("/.local/bin/claude"), QStringLiteral("/opt/homebrew/bin/claude"),
            QStringLiteral("/usr/local/bin/claude")};
}

std::optional<QString> firstExecutable(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        // QFileInfo follows links, so a link to an executable also counts.
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> findClaude()
{
    return firstExecutable(claudeCandidates());
}

Error outboundError(const QString &message)
{
    return Error{domains::outbound, 1, message};
}

QStringList claudeArguments(const QStringList &allowedTools, const QString &model,
                            const std::optional<QString> &mcpConfig)
{
    QStringList args{QStringLiteral("-p"),
                     QStringLiteral("--model"),
                     model,
                     QStringLiteral("--output-format"),
                     QStringLiteral("text"),
                     QStringLiteral("--no-session-persistence"),
                     QStringLiteral("--setting-sources"),
                     QStringLiteral("project"),
                     QStringLiteral("--disable-slash-commands")};
    // With no allowed tools, an empty strict MCP config replaces any mcpConfig passed in, and no
    // permission mode or allow list is added.
    if (allowedTools.isEmpty()) {
        // No tools at all: not even a configuration the caller passed.
        args << QStringLiteral("--strict-mcp-config") << QStringLiteral("--mcp-config")
             << QStringLiteral("{\"mcpServers\":{}}") << QStringLiteral("--disallowedTools") << claudeDeniedTools;
        return args;
    }
    // Without mcpConfig no strict flag is given, so the tool's own MCP setup is not overridden.
    if (mcpConfig)
        args << QStringLiteral("--strict-mcp-config") << QStringLiteral("--mcp-config") << *mcpConfig;
    // claudeDeniedTools is denied in both branches.
    args << QStringLiteral("--permission-mode") << QStringLiteral("dontAsk") << QStringLiteral("--allowedTools")
         << allowedTools.join(u',') << QStringLiteral("--disallowedTools") << claudeDeniedTools;
    return args;
}

QStringList claudeEnvironment()
{
    const QString home = paths::home();
    // The child sees only these variables and the three copied below; XDG_DATA_HOME and TZ are
    // left out, which is why askServerEnvironment hands them to the companion server itself.
    QStringList env{QStringLiteral("HOME=") + home, QStringLiteral("LANG=ja_JP.UTF-8"),
                    QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:") + home
                        + QStringLiteral("/.local/bin")};
    for (const char *name : {"USER", "LOGNAME", "TMPDIR"}) {
        if (qEnvironmentVariableIsSet(name))
            env << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    }
    return env;
}

QString claudeFailureMessage(const QByteArray &standardError, const QString &trimmedOutput)
{
    // Standard error is used whenever it decodes as UTF-8, the trimmed output only when it does
    // not.
    const QString source = text::decodeUtf8(standardError).value_or(trimmedOutput);
    // Cut to 200 graphemes, so a long message is shortened without splitting a character.
    return S::claudeFailedPrefix + text::graphemePrefix(source, 200);
}

QCoro::Task<Result<QString>> runClaude(QString prompt, QStringList allowedTools, QString model,
                                       std::optional<QString> mcpConfig)
{
    const auto executable = findClaude();
    if (!executable)
        co_return outboundError(S::claudeNotFound);

    // The run's files and working folder sit in a folder of our own: the
    // temporary folder is shared with every other user of the machine.
    auto folder = process::PrivateFolder::create(QStringLiteral("harklog-claude-"));
    if (!folder)
        co_return outboundError(strings::common::fileWriteFailed);
    // A fresh UUID per run keeps the input and error file names distinct.
    const QString base = QStringLiteral("claude-") + text::newUuidText();
    const QString inName = base + QStringLiteral(".in");
    const QString errName = base + QStringLiteral(".err");
    if (auto made = folder->createFile(inName, prompt.toUtf8()); !made)
        co_return outboundError(made.error().message);
    // The error file is created empty beforehand, so standard error goes to a file made inside the
    // private folder.
    if (auto made = folder->createFile(errName, {}); !made)
        co_return outboundError(made.error().message);

    process::Command command;
    command.program = *executable;
    command.arguments = claudeArguments(allowedTools, model, mcpConfig);
    command.environment = claudeEnvironment();
    command.workingFolder = folder->path();
    command.standardInputFile = folder->filePath(inName);
    command.standardErrorFile = folder->filePath(errName);

    auto ran = co_await process::run(command);
    // A failed run means the process could not be started; a nonzero exit arrives as an Outcome
    // instead.
    if (!ran.ok())
        co_return outboundError(S::claudeStartFailed);
    const process::Outcome &outcome = ran.value();

    // Read before the folder is removed; an unreadable file gives empty bytes.
    const QByteArray standardError = fileio::readBytes(folder->filePath(errName)).value_or(QByteArray());
    folder->remove();

    const QString answer = text::decodeUtf8(outcome.standardOutput).value_or(QString()).trimmed();
    // Success needs no crash, exit code 0 and a non-empty answer; a clean exit that printed only
    // whitespace counts as a failure.
    if (!outcome.crashed && outcome.exitCode == 0 && !answer.isEmpty())
        co_return answer;
    co_return outboundError(claudeFailureMessage(standardError, answer));
}

} // namespace harklog
