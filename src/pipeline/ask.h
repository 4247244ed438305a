#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

namespace harklog {

// The companion server's tools as the `claude` tool names them, in order.
inline const QStringList askAllowedTools = {
    QStringLiteral("mcp__quorvix__list_recordings"), QStringLiteral("mcp__quorvix__get_transcript"),
    QStringLiteral("mcp__quorvix__get_summary"), QStringLiteral("mcp__quorvix__search_recordings")};
inline const QStringList mailAllowedTools = {QStringLiteral("mcp__claude_ai_Gmail__search_threads"),
                                             QStringLiteral("mcp__claude_ai_Gmail__get_thread")};

// Where the companion MCP server ships: beside the program's own binary.
QString companionServerPath();
// {"mcpServers":{"quorvix":{"command":<path>}}} as compact JSON; a non-empty
// `environment` becomes the server entry's "env".
QString askMcpConfig(const QString &serverPath, const QMap<QString, QString> &environment = {});
// What the server must share with the window but the `claude` tool, run with
// a fixed environment, does not pass on: XDG_DATA_HOME when set to an
// absolute folder (the recordings the window shows) and TZ when set (the
// times the window shows).
QMap<QString, QString> askServerEnvironment();
// Today as the ask prompt gives it ("2025年3月4日(火)").
QString askDateText(const QDateTime &now);
// Preamble + date + "。\n質問：" + question.
QString askPrompt(const QString &question, const QDateTime &now);
// The mail head, the addresses joined with "、", the mail tail and the request.
// Each address is kept on one line, so that it cannot add instructions.
QString mailAwarePrompt(const QString &request, const QStringList &addresses);

// A question over all recordings, answered by the `claude` tool with the
// companion server's four tools.
QCoro::Task<Result<QString>> ask(QString question);
// A summary (the full summary prompt in `request`) written after the tool has
// read recent mail with `addresses` through the Gmail connector.
QCoro::Task<Result<QString>> summarizeWithMail(QString request, QStringList addresses);

} // namespace harklog
