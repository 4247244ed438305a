#pragma once

#include <QString>

#include <optional>

namespace harklog::audio {

// No audio file we make or import is longer; a file stating more is damaged.
inline constexpr double maxProbedSeconds = 30 * 24 * 3600.0;

// Length in seconds of the first audio stream of a regular file; absent when
// the file cannot be opened, holds no audio, has a rate outside the ones
// speech decoding takes, or gives no finite length up to maxProbedSeconds.
std::optional<double> probeDuration(const QString &path);

} // namespace harklog::audio
