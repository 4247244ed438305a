#pragma once

#include "common/error.h"

#include <QString>
#include <QStringList>

namespace harklog::audio {

// Lays the audio of `inputs` over each other from time zero (summed and
// clamped, never averaged, so each voice keeps its level) and encodes the sum
// as AAC-LC into an .m4a file at `output`. The result is as long as the longest
// input. Inputs that cannot be opened or hold no audio are left out. The file
// is written under a temporary name beside `output` and renamed over it only
// once complete, so `output` exists afterwards only on success.
// Blocking: run it off the main thread.
Result<void> mixToM4a(const QStringList &inputs, const QString &output);

} // namespace harklog::audio
