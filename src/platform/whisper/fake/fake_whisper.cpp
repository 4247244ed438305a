/*
 * Implements libwhisper's C functions for tests, driven by a Script that reset() installs, and
 * records each call's name, parameters and sample counts into Seen, which seen() returns.
 * whisper_full can block so a test can act mid-run: with computeUntilAborted it polls the abort
 * callback every millisecond, and with holdUntilReleased it waits for one release(). In both cases
 * it first releases g_computing, so waitUntilComputing() returns while the run is still going. Log
 * calls go to a separate LogSeen that reset() leaves alone.
 */
#include "fake_whisper_control.h"

#include <QSemaphore>
#include <QThread>


// Defaults that differ from what the binding sets, so a test sees every change.
namespace harklog::fakewhisper {

namespace {
Script g_script;
Seen g_seen;
LogSeen g_log;
// Gets one permit each time whisper_full starts a blocking run; waitUntilComputing() takes it.
QSemaphore g_computing;
QSemaphore g_released;
} // namespace

void reset(Script script)
{
    g_script = std::move(script);
    g_seen = Seen{};
    // Draining both semaphores drops permits left over from an earlier test, so a wait or a held
    // run never passes on a stale permit.
    g_computing.acquire(g_computing.available());
    g_released.acquire(g_released.available());
}

void release()
{
    g_released.release();
}

LogSeen logSeen()
{
    return g_log;
}

void waitUntilComputing()
{
    g_computing.acquire();
}

const Seen &seen()
{
    return g_seen;
}

} // namespace harklog::fakewhisper

using namespace harklog::fakewhisper;

struct whisper_context {
    int id = 0;
};

extern "C" {

void whisper_log_set(ggml_log_callback log_callback, void *user_data)
{
    g_seen.calls << QStringLiteral("whisper_log_set");
    ++g_log.count;
    g_log.callbackSet = log_callback != nullptr;
    g_log.userDataNull = user_data == nullptr;
    // The callback is invoked once, so a test can see whether the installed callback receives
    // library output.
    if (log_callback)
        log_callback(GGML_LOG_LEVEL_INFO, "fake whisper says hello\n", user_data);
}

whisper_context_params whisper_context_default_params(void)
{
    g_seen.calls << QStringLiteral("whisper_context_default_params");
    whisper_context_params p{};
    p.use_gpu = false;
    p.flash_attn = false;
    p.gpu_device = 3;
    return p;
}

whisper_context *whisper_init_from_file_with_params(const char *path_model, whisper_context_params params)
{
    g_seen.calls << QStringLiteral("whisper_init_from_file_with_params");
    g_seen.modelPath = path_model;
    g_seen.contextParams = params;
    if (g_script.loadFails)
        return nullptr;
    // Counted only when the load succeeds, so a scripted load failure leaves contextsAlive
    // unchanged.
    ++g_seen.contextsAlive;
    return new whisper_context;
}

whisper_full_params whisper_full_default_params(whisper_sampling_strategy strategy)
{
    g_seen.calls << QStringLiteral("whisper_full_default_params");
    g_seen.defaultStrategyAsked = strategy;
    whisper_full_params p{};
    p.strategy = strategy;
    p.n_threads = 99;
    p.n_max_text_ctx = 16384;
    p.offset_ms = 7;
    p.translate = true;
    p.no_context = false;
    p.single_segment = true;
    p.print_special = true;
    p.print_progress = true;
    p.print_realtime = true;
    p.print_timestamps = true;
    p.language = "en";
    p.greedy.best_of = 2;
    p.beam_search.beam_size = 2;
    p.beam_search.patience = -1.0f;
    return p;
}

int whisper_full(whisper_context *, whisper_full_params params, const float *samples, int n_samples)
{
    g_seen.calls << QStringLiteral("whisper_full");
    g_seen.fullParams = params;
    // The language pointer is valid only during the call, so the stored params drop it and its
    // bytes are copied into Seen::language instead.
    g_seen.fullParams.language = nullptr;
    g_seen.language = params.language ? QByteArray(params.language) : QByteArray();
    g_seen.sampleCount = n_samples;
    g_seen.sampleCounts << n_samples;
    // Only the first 64 samples of each call are kept, and they accumulate across calls; for
    // example, two runs of 100 samples leave 128 entries.
    for (int i = 0; i < n_samples && i < 64; ++i)
        g_seen.samples.append(samples[i]);
    g_seen.abortCallbackSet = params.abort_callback != nullptr;
    if (g_script.computeUntilAborted) {
        g_computing.release();
        // Like the library: the callback is asked before each step.
        while (!(params.abort_callback && params.abort_callback(params.abort_callback_user_data)))
            QThread::msleep(1);
        g_seen.aborted = true;
        return -6;
    }
    if (g_script.holdUntilReleased) {
        g_computing.release();
        g_released.acquire();
    }
    return g_script.fullResult;
}

int whisper_full_n_segments(whisper_context *)
{
    g_seen.calls << QStringLiteral("whisper_full_n_segments");
    // Segments come from the script whether or not whisper_full succeeded.
    return static_cast<int>(g_script.segments.size());
}

int64_t whisper_full_get_segment_t0(whisper_context *, int i)
{
    g_seen.calls << QStringLiteral("whisper_full_get_segment_t0");
    // The index goes straight to at(), so callers must stay below whisper_full_n_segments().
    return g_script.segments.at(i).t0;
}

const char *whisper_full_get_segment_text(whisper_context *, int i)
{
    g_seen.calls << QStringLiteral("whisper_full_get_segment_text");
    const auto &text = g_script.segments.at(i).text;
    // A scripted segment without text yields nullptr, which exercises the binding's null-text
    // path.
    return text ? text->constData() : nullptr;
}

void whisper_free(whisper_context *ctx)
{
    g_seen.calls << QStringLiteral("whisper_free");
    // Counts down only for non-null contexts, so a test can check that every loaded model was
    // freed exactly once.
    if (ctx)
        --g_seen.contextsAlive;
    delete ctx;
}

} // extern "C"
