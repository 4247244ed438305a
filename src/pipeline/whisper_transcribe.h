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

using WhisperRunner = std::function<whisper::RunOutcome(const QString &modelPath, const float *samples, int count,
                                                        const whisper::StopCheck &stop)>;

// Transcribes a file with the installed whisper model. Start it on the main
// thread. Runs take turns in the order they were asked for: each loads its own
// model and keeps up to eight processors busy. Without a runner, the
// whisper.cpp binding runs; tests hand in their own.
QCoro::Task<Result<TranscriptSegments>> whisperTranscribe(QString path, WhisperRunner runner = {});

// Ends the whisper work that runs or waits now (each reports the stop as an
// error); later work runs as usual. Called when the application quits.
void stopWhisperRuns();

} // namespace harklog
