#pragma once

#include <QString>

// Fixed texts of the summaries and questions: the claude runner's messages.
namespace harklog::strings::summaries {

inline const QString claudeNotFound = QStringLiteral("このMacに Claude Code（claude コマンド）が見つかりません");
inline const QString claudeFailedPrefix = QStringLiteral("Claudeでまとめられませんでした：");
inline const QString claudeStartFailed = QStringLiteral("Claude Code（claude コマンド）を起動できませんでした");

} // namespace harklog::strings::summaries
