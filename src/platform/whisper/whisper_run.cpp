#include "whisper_api.h"

#include <whisper.h>

#include <QFile>
#include <QThread>

#include <algorithm>

namespace harklog::whisper {

namespace {

void discardLog(enum ggml_log_level, const char *, void *) {}

// The language is handed over as a C string that outlives the run.
constexpr char japanese[] = "ja";

} // namespace

bool available()
{
    return true;
}

RunOutcome run(const QString &modelPath, const float *samples, int count)
{
    whisper_log_set(discardLog, nullptr);
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = true;
    contextParams.flash_attn = true;
    whisper_context *context = whisper_init_from_file_with_params(QFile::encodeName(modelPath).constData(), contextParams);
    if (!context)
        return {RunStatus::LoadFailed, 0, {}};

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

    const int rc = whisper_full(context, params, samples, count);
    if (rc != 0) {
        whisper_free(context);
        return {RunStatus::Failed, rc, {}};
    }

    RunOutcome outcome;
    const int segments = whisper_full_n_segments(context);
    for (int i = 0; i < segments; ++i) {
        const char *raw = whisper_full_get_segment_text(context, i);
        if (!raw)
            continue;
        const QString text = QString::fromUtf8(raw).trimmed();
        if (text.isEmpty())
            continue;
        // t0 counts hundredths of a second.
        const double start = static_cast<double>(whisper_full_get_segment_t0(context, i)) / 100.0;
        outcome.pieces.append({start, text});
    }
    whisper_free(context);
    return outcome;
}

} // namespace harklog::whisper
