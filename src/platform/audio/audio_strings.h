#pragma once

#include <QString>

// Fixed texts of audio file work.
namespace harklog::strings::audio {

inline const QString recordingFileFailed = QStringLiteral("録音ファイルを作れませんでした");
inline const QString mixFailed = QStringLiteral("音声をまとめられませんでした");

} // namespace harklog::strings::audio
