#pragma once

#include <QString>

#include <optional>

namespace harklog::audio {

// Length in seconds of the first audio stream of a file; absent when the file
// cannot be opened, holds no audio, or gives no finite length.
std::optional<double> probeDuration(const QString &path);

} // namespace harklog::audio
