#pragma once

#include <QString>

// Fixed texts shared by every subsystem. Each subsystem keeps its own texts in
// its own strings header; only the general ones live here.
namespace harklog::strings::common {

inline const QString fileWriteFailed = QStringLiteral("ファイルを保存できませんでした");
inline const QString folderCreateFailed = QStringLiteral("フォルダを作れませんでした");

} // namespace harklog::strings::common
