#include "whisper_api.h"

#include <whisper.h>

#include <QFile>
#include <QThread>

#include <mutex>

namespace harklog::whisper {

namespace {

void discardLog(enum ggml_log_level, const char *, void *) {}

// whisper.cpp asks this before each step of its computation.
bool stopRequested(void *check)
{
    return (*static_cast<const StopCheck *>(check))();
}

constexpr int sampleRate = 16000;

// The language is handed over as a C string that outlives the run.
constexpr char japanese[] = "ja";

struct Context {
    whisper_context *ptr = nullptr;
    ~Context()
    {
        if (ptr)
            whisper_free(ptr);
    }
};

} // namespace

bool available()
{
    return true;
}

void quietLog()
{
    // The log callback is process-wide state in whisper.cpp and ggml; setting
    // it while another run logs would race, so it is set once, before any run.
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(discardLog, nullptr); });
}

RunOutcome run(const QString &modelPath, const WindowSource &next, const StopCheck &stop)
{
    quietLog();
    const auto stopped = [&stop] { return stop && stop(); };
    if (stopped())
        return {RunStatus::Stopped, 0, {}};

    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    contextParams.flash_attn = true;
    Context context{whisper_init_from_file_with_params(QFile::encodeName(modelPath).constData(), contextParams)};
    if (!context.ptr)
        return {RunStatus::LoadFailed, 0, {}};
    // Loading takes seconds and cannot be interrupted: look again before the long part.
    if (stopped())
        return {RunStatus::Stopped, 0, {}};

    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
    params.n_threads = threadCount(QThread::idealThreadCount());
    params.n_max_text_ctx = 0;
    params.no_context = true;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.language = japanese;
    params.greedy.best_of = 5;
    params.beam_search.beam_size = 5;
    if (stop) {
        params.abort_callback = stopRequested;
        params.abort_callback_user_data = const_cast<StopCheck *>(&stop);
    }

    // One context for every window: the model is loaded once per file. No text
    // context is carried from one window to the next, nor within one.
    PieceCollector pieces;
    QList<float> window;
    qsizetype start = 0;
    while (next(window, start)) {
        const int rc = whisper_full(context.ptr, params, window.constData(), static_cast<int>(window.size()));
        // An ended run reports a failure code, and whatever it produced is incomplete.
        if (stopped())
            return {RunStatus::Stopped, rc, {}};
        if (rc != 0)
            return {RunStatus::Failed, rc, {}};
        pieces.startWindow(static_cast<double>(start) / sampleRate);
        const int segments = whisper_full_n_segments(context.ptr);
        for (int i = 0; i < segments; ++i) {
            const char *text = whisper_full_get_segment_text(context.ptr, i);
            pieces.add(text ? whisper_full_get_segment_t0(context.ptr, i) : 0, text);
        }
    }
    if (stopped())
        return {RunStatus::Stopped, 0, {}};
    return {RunStatus::Ok, 0, pieces.take()};
}

} // namespace harklog::whisper
