#include "whisper_transcribe.h"

#include "speech_engine.h"
#include "speech_strings.h"
#include "whisper_model.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent>

namespace harklog {

Error whisperError(const QString &message)
{
    return Error{domains::whisper, 1, message};
}

QString audioErrorMessage(audio::DecodeStatus status)
{
    switch (status) {
    case audio::DecodeStatus::Ok:
        return {};
    case audio::DecodeStatus::OpenFailed:
        return strings::speech::audioOpenFailed;
    case audio::DecodeStatus::NoConverter:
        return strings::speech::noConverter;
    case audio::DecodeStatus::ReadFailed:
        return strings::speech::audioReadFailed;
    case audio::DecodeStatus::TooLong:
        return strings::speech::audioTooLong;
    }
    return strings::speech::audioReadFailed;
}

Result<QList<float>> loadSamples(const QString &path, qsizetype maxSamples)
{
    audio::DecodedSamples decoded = audio::decodeSpeechSamples(path, maxSamples);
    if (decoded.status != audio::DecodeStatus::Ok)
        return whisperError(audioErrorMessage(decoded.status));
    return std::move(decoded.samples);
}

QCoro::Task<Result<TranscriptSegments>> whisperTranscribe(QString path, WhisperRunner runner)
{
    const std::optional<QString> model = whisperModelPath();
    if (!model)
        co_return whisperError(strings::speech::whisperNoModel);
    if (!runner)
        runner = &whisper::run;

    // One job for both steps: the samples stay off the main thread, and the
    // run blocks a thread of our own pool, never the global one.
    QFuture<Result<TranscriptSegments>> work = QtConcurrent::run(
        &speech_engine::speechPool(), [path, modelPath = *model, runner]() -> Result<TranscriptSegments> {
            // whisper.cpp counts samples in a 32-bit int.
            Result<QList<float>> samples = loadSamples(path, std::numeric_limits<int>::max());
            if (!samples)
                return samples.error();
            if (samples.value().isEmpty())
                return TranscriptSegments{};
            const whisper::RunOutcome outcome =
                runner(modelPath, samples.value().constData(), static_cast<int>(samples.value().size()));
            switch (outcome.status) {
            case whisper::RunStatus::Ok:
                break;
            case whisper::RunStatus::Unavailable:
                return whisperError(strings::speech::whisperUnavailable);
            case whisper::RunStatus::LoadFailed:
                return whisperError(strings::speech::whisperLoadFailed);
            case whisper::RunStatus::Failed:
                return whisperError(strings::speech::whisperStopped(outcome.code));
            }
            TranscriptSegments segments;
            segments.reserve(outcome.pieces.size());
            for (const whisper::Piece &piece : outcome.pieces)
                segments.append({piece.start, piece.text});
            return segments;
        });
    co_return co_await work;
}

} // namespace harklog
