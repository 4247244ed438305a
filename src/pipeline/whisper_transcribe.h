#pragma once

#include "transcript_segment.h"

#include "common/error.h"
#include "platform/audio/audio_decode.h"
#include "platform/whisper/whisper_api.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <limits>

namespace harklog {

// The error of the whisper route: domain "Whisper", code 1.
Error whisperError(const QString &message);

// The fixed text for a failed conversion.
QString audioErrorMessage(audio::DecodeStatus status);

// The whole file as 16 kHz mono float. Blocks; run it off the main thread.
Result<QList<float>> loadSamples(const QString &path, qsizetype maxSamples = std::numeric_limits<int>::max());

using WhisperRunner = std::function<whisper::RunOutcome(const QString &modelPath, const float *samples, int count)>;

// Transcribes a file with the installed whisper model. Without a runner, the
// whisper.cpp binding runs; tests hand in their own.
QCoro::Task<Result<TranscriptSegments>> whisperTranscribe(QString path, WhisperRunner runner = {});

} // namespace harklog
