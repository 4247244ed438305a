#pragma once

#include <QString>

// Fixed texts of the local model client.
namespace harklog::strings::llm {

inline const QString replyFailed = QStringLiteral("AIから答えを受け取れませんでした");

} // namespace harklog::strings::llm
