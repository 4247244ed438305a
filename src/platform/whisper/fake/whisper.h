/*
 * Declares the part of libwhisper's C interface that the fake implements: the log and abort
 * callback types, the context and run parameter structs, and calls to load a model, run a
 * transcription, read its segments and free the context. The extern "C" block keeps the names
 * unmangled, so the binding compiles and links against it exactly as it would against the library.
 */
#pragma once

// A small stand-in for libwhisper with the same function names, for tests of
// our binding on machines without whisper.cpp. It declares only what the
// binding uses; the test controls it through fake_whisper_control.h.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum ggml_log_level {
    GGML_LOG_LEVEL_NONE = 0,
    GGML_LOG_LEVEL_INFO = 1,
    GGML_LOG_LEVEL_WARN = 2,
    GGML_LOG_LEVEL_ERROR = 3,
};
typedef void (*ggml_log_callback)(enum ggml_log_level level, const char *text, void *user_data);
// Returning true ends the computation.
typedef bool (*ggml_abort_callback)(void *data);

// Left incomplete here; the fake's source defines it, and callers only ever hold pointers.
struct whisper_context;

struct whisper_context_params {
    bool use_gpu;
    bool flash_attn;
    int gpu_device;
};

enum whisper_sampling_strategy {
    WHISPER_SAMPLING_GREEDY,
    WHISPER_SAMPLING_BEAM_SEARCH,
};

struct whisper_full_params {
    enum whisper_sampling_strategy strategy;
    int n_threads;
    int n_max_text_ctx;
    int offset_ms;
    bool translate;
    bool no_context;
    bool single_segment;
    bool print_special;
    bool print_progress;
    bool print_realtime;
    bool print_timestamps;
    const char *language;
    struct {
        int best_of;
    } greedy;
    struct {
        int beam_size;
        float patience;
    } beam_search;
    // Called with abort_callback_user_data; the fake's whisper_full polls it only when
    // computeUntilAborted is scripted.
    ggml_abort_callback abort_callback;
    void *abort_callback_user_data;
};

void whisper_log_set(ggml_log_callback log_callback, void *user_data);
struct whisper_context_params whisper_context_default_params(void);
struct whisper_context *whisper_init_from_file_with_params(const char *path_model, struct whisper_context_params params);
struct whisper_full_params whisper_full_default_params(enum whisper_sampling_strategy strategy);
int whisper_full(struct whisper_context *ctx, struct whisper_full_params params, const float *samples, int n_samples);
int whisper_full_n_segments(struct whisper_context *ctx);
// t0 counts hundredths of a second from the start of the samples given to whisper_full.
int64_t whisper_full_get_segment_t0(struct whisper_context *ctx, int i_segment);
const char *whisper_full_get_segment_text(struct whisper_context *ctx, int i_segment);
void whisper_free(struct whisper_context *ctx);

#ifdef __cplusplus
}
#endif
