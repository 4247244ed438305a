/*
 * Holds the fixed Japanese texts of the server registration sheet as inline constants, so every
 * file that includes this header shares one definition of each. ConnectModel uses configCopied and
 * commandCopied as its confirmations after a copy. otherClients is a function because it places
 * the server path inside its sentence.
 */
#pragma once

#include <QString>

// Fixed texts of the sheet that registers the MCP server with AI clients.
namespace harklog::strings::connect {

inline const QString title = QStringLiteral("AIとつなぐ");
inline const QString intro = QStringLiteral(
    "つなぐと、ClaudeなどのAIに「昨日の打ち合わせで頼まれたことは？」と聞くだけで、AIがこのアプリの録音を探して答えます。"
    "読むのは録音の文字起こしとまとめだけで、書き換えや削除はしません。");
inline const QString desktopBox = QStringLiteral("Claude（デスクトップアプリ）");
inline const QString desktopHelp = QStringLiteral(
    "Claudeの Settings（設定）→ Developer（開発者）→ Edit Config（設定を編集）で開くファイルに、次を貼り付けて、"
    "Claudeを開き直してください（すでに mcpServers があれば、その中に \"quorvix\" の部分だけ足します）。");
inline const QString copyConfig = QStringLiteral("この設定をコピー");
inline const QString codeBox = QStringLiteral("Claude Code（ターミナル）");
inline const QString copyCommand = QStringLiteral("このコマンドをコピー");
// The path goes in as given, which is why the label that shows it uses plain text.
inline QString otherClients(const QString &path)
{
    return QStringLiteral("ほかのMCPに対応したAIアプリでも、上と同じ場所（") + path
           + QStringLiteral("）を登録すれば使えます。");
}
inline const QString close = QStringLiteral("閉じる");
inline const QString configCopied = QStringLiteral("Claudeの設定をコピーしました");
inline const QString commandCopied = QStringLiteral("コマンドをコピーしました。ターミナルに貼り付けて実行してください");

} // namespace harklog::strings::connect
