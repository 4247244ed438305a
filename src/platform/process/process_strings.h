#pragma once

#include <QString>

// Fixed texts of child processes.
namespace harklog::strings::process {

// The error's message when a child cannot be started.
inline const QString startFailed = QStringLiteral("外部のコマンドを起動できませんでした");

} // namespace harklog::strings::process
