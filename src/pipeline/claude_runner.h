#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace harklog {

// The denied built-in tools of every run.
inline const QString claudeDeniedTools = QStringLiteral("Bash,Edit,Write,Read,WebFetch,WebSearch,NotebookEdit");

// The places the `claude` tool is looked for, in order: the home folder's
// ".local/bin", then "/opt/homebrew/bin", then "/usr/local/bin".
QStringList claudeCandidates();
// The first of `candidates` that is an executable file.
std::optional<QString> firstExecutable(const QStringList &candidates);
// Where the `claude` tool is; looked up again on every call.
std::optional<QString> findClaude();

// The Outbound error (domain "Outbound", code 1) with a ready-to-show message.
Error outboundError(const QString &message);

// The argument list of one run (without the program).
QStringList claudeArguments(const QStringList &allowedTools, const QString &model,
                            const std::optional<QString> &mcpConfig);
// The child's whole environment: HOME, LANG, PATH, and USER, LOGNAME, TMPDIR
// when the program has them.
QStringList claudeEnvironment();

// Runs one request through the `claude` tool: the prompt goes in on standard
// input and the answer (trimmed, never empty) comes back. Every failure is an
// Outbound error with a message ready to show. The caller's coroutine resumes
// on the main thread; no thread is held while the tool runs, and quitting the
// program ends the tool.
QCoro::Task<Result<QString>> runClaude(QString prompt, QStringList allowedTools, QString model,
                                       std::optional<QString> mcpConfig = std::nullopt);

// The message of a failed run: the prefix and the first 200 characters of
// standard error (or, when that is not UTF-8, of the trimmed standard output).
QString claudeFailureMessage(const QByteArray &standardError, const QString &trimmedOutput);

} // namespace harklog
