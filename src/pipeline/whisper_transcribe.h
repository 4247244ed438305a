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

// The whole file as 16 kHz mono float in one list, for short audio (a
// transcription reads audio::SpeechWindows instead). Blocks; run it off the
// main thread.
Result<QList<float>> loadSamples(const QString &path, qsizetype maxSamples = std::numeric_limits<int>::max());

using WhisperRunner = std::function<whisper::RunOutcome(const QString &modelPath, const whisper::WindowSource &next,
                                                        const whisper::StopCheck &stop)>;

// Transcribes a file with the installed whisper model, a few minutes of audio
// at a time. Start it on the main thread. Runs take turns in the order they
// were asked for, since each loads its own model and keeps up to eight
// processors busy: a run that must wait reports the waiting text through
// `progress`, and `usualText` once its turn has come. Without a runner, the
// whisper.cpp binding runs; tests hand in their own.
QCoro::Task<Result<TranscriptSegments>> whisperTranscribe(QString path, ProgressFn progress = {},
                                                          QString usualText = {}, WhisperRunner runner = {});

// Ends the whisper work that runs or waits now (each reports the stop as an
// error); later work runs as usual. Called when the application quits.
void stopWhisperRuns();

} // namespace harklog
