#pragma once

#include <QString>

// Fixed texts shared by every subsystem. Each subsystem keeps its own texts in
// its own strings header; only the general ones live here.
namespace harklog::strings::common {

inline const QString fileWriteFailed = QStringLiteral("ファイルを保存できませんでした");
inline const QString folderCreateFailed = QStringLiteral("フォルダを作れませんでした");

// Units of a duration in words ("1時間5分").
inline const QString secondsUnit = QStringLiteral("秒");
inline const QString minutesUnit = QStringLiteral("分");
inline const QString hoursUnit = QStringLiteral("時間");

} // namespace harklog::strings::common
