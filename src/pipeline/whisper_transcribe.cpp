#include "whisper_transcribe.h"

#include "speech_strings.h"
#include "whisper_model.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>

namespace harklog {

namespace {

// Raised by every stop; work ends when it changed since the work was queued.
std::atomic<quint64> g_stops = 0;

// The whisper work waits here for its turn: one at a time, first come first served.
class WhisperQueue : public QThreadPool {
public:
    WhisperQueue() { setMaxThreadCount(1); }
    // A process that ends without quitting the application still does not wait for a whole run.
    ~WhisperQueue() override
    {
        stopWhisperRuns();
        waitForDone();
    }
};

Q_GLOBAL_STATIC(WhisperQueue, g_queue)

void stopAtQuitOnce()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     [] { stopWhisperRuns(); });
}

} // namespace

void stopWhisperRuns()
{
    ++g_stops;
}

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
    whisper::quietLog();
    stopAtQuitOnce();

    // One job for both steps, decoded only when its turn comes so that waiting
    // work holds no samples; it blocks a thread of our own, never the global pool.
    const quint64 queuedAt = g_stops.load();
    const whisper::StopCheck stop = [queuedAt] { return g_stops.load() != queuedAt; };
    QFuture<Result<TranscriptSegments>> work = QtConcurrent::run(
        static_cast<QThreadPool *>(g_queue), [path, modelPath = *model, runner, stop]() -> Result<TranscriptSegments> {
            if (stop())
                return whisperError(strings::speech::whisperInterrupted);
            // whisper.cpp counts samples in a 32-bit int.
            Result<QList<float>> samples = loadSamples(path, std::numeric_limits<int>::max());
            if (!samples)
                return samples.error();
            if (samples.value().isEmpty())
                return TranscriptSegments{};
            const whisper::RunOutcome outcome =
                runner(modelPath, samples.value().constData(), static_cast<int>(samples.value().size()), stop);
            switch (outcome.status) {
            case whisper::RunStatus::Ok:
                break;
            case whisper::RunStatus::Unavailable:
                return whisperError(strings::speech::whisperUnavailable);
            case whisper::RunStatus::LoadFailed:
                return whisperError(strings::speech::whisperLoadFailed);
            case whisper::RunStatus::Failed:
                return whisperError(strings::speech::whisperStopped(outcome.code));
            case whisper::RunStatus::Stopped:
                return whisperError(strings::speech::whisperInterrupted);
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
