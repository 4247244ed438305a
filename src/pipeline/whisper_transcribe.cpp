#include "whisper_transcribe.h"

#include "speech_strings.h"
#include "whisper_model.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <utility>

namespace harklog {

namespace {

// Raised by every stop; work ends when it changed since the work was queued.
std::atomic<quint64> g_stops = 0;
// Work asked for and not yet ended, whether or not anyone still waits for it.
std::atomic<int> g_unfinished = 0;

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

namespace {

// The job of one run on the whisper thread: the file is decoded only when its
// turn comes, window by window, so that waiting work holds no samples and a
// running one only the window at hand.
Result<TranscriptSegments> runInTurn(const QString &path, const QString &modelPath, const WhisperRunner &runner,
                                     const whisper::StopCheck &stop)
{
    if (stop())
        return whisperError(strings::speech::whisperInterrupted);
    audio::SpeechWindows windows;
    if (const audio::DecodeStatus opened = windows.open(path); opened != audio::DecodeStatus::Ok)
        return whisperError(audioErrorMessage(opened));
    // A file without samples never loads the model.
    QList<float> first;
    qsizetype firstStart = 0;
    if (!windows.next(first, firstStart)) {
        if (windows.status() != audio::DecodeStatus::Ok)
            return whisperError(audioErrorMessage(windows.status()));
        return TranscriptSegments{};
    }
    bool firstTaken = false;
    const whisper::WindowSource next = [&](QList<float> &samples, qsizetype &start) {
        if (!firstTaken) {
            firstTaken = true;
            samples = std::move(first);
            start = firstStart;
            return true;
        }
        return windows.next(samples, start);
    };
    const whisper::RunOutcome outcome = runner(modelPath, next, stop);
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
    // A file that cannot be read to its end gives no transcript at all, as before.
    if (windows.status() != audio::DecodeStatus::Ok)
        return whisperError(audioErrorMessage(windows.status()));
    TranscriptSegments segments;
    segments.reserve(outcome.pieces.size());
    for (const whisper::Piece &piece : outcome.pieces)
        segments.append({piece.start, piece.text});
    return segments;
}

} // namespace

QCoro::Task<Result<TranscriptSegments>> whisperTranscribe(QString path, ProgressFn progress, QString usualText,
                                                          WhisperRunner runner)
{
    const std::optional<QString> model = whisperModelPath();
    if (!model)
        co_return whisperError(strings::speech::whisperNoModel);
    if (!runner)
        runner = &whisper::run;
    whisper::quietLog();
    stopAtQuitOnce();

    const bool waits = g_unfinished++ > 0;
    if (waits && progress)
        progress(strings::speech::whisperWaiting);
    // Its turn has come: the page shows what it shows for a running transcription.
    const auto started = [waits, progress, usualText] {
        QCoreApplication *app = QCoreApplication::instance();
        if (!waits || !progress || usualText.isEmpty() || !app)
            return;
        QMetaObject::invokeMethod(app, [progress, usualText] { progress(usualText); }, Qt::QueuedConnection);
    };

    // It blocks a thread of our own, never the global pool.
    const quint64 queuedAt = g_stops.load();
    const whisper::StopCheck stop = [queuedAt] { return g_stops.load() != queuedAt; };
    QFuture<Result<TranscriptSegments>> work =
        QtConcurrent::run(static_cast<QThreadPool *>(g_queue), [path, modelPath = *model, runner, stop, started] {
            if (!stop())
                started();
            Result<TranscriptSegments> result = runInTurn(path, modelPath, runner, stop);
            --g_unfinished;
            return result;
        });
    co_return co_await work;
}

} // namespace harklog
