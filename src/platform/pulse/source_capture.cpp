/*
 * Records one sound server source through libpulse's threaded main loop. Impl owns the loop, the
 * context and the record stream. Its static callbacks run on the loop thread, write state into
 * mutex-guarded fields and wake a condition variable that the caller's thread waits on, each wait
 * bounded by the time limit. open() runs connect, findSource and readFormat in that order, start()
 * then runs connectStream and waitForStream, and a failure at any step tears everything down.
 * While recording, onRead hands each block to the DataFn on the loop thread.
 */
#include "source_capture.h"
#include "stream_identity.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace harklog::pulse {

// Blocks of 4096 frames (about 85 ms at 48 kHz), asked for explicitly: a quiet
// server would otherwise hand out seconds at once, and smaller blocks would only
// wake the capture thread more often for the same sound.
static constexpr uint32_t kFragmentFrames = 4096;

struct SourceCapture::Impl {
    Source source;
    // Channel count to force on the stream; 0 or less keeps the source's own, since readFormat
    // tests forcedChannels > 0.
    int forcedChannels;
    // Applies to each wait on its own, so open() as a whole can take several time limits: one for
    // the connection and one for each introspection request.
    std::chrono::milliseconds timeout;

    // Owned here and freed only by teardown(); a non-null loop is how open() and start() tell that
    // a capture is already open.
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    DataFn data;
    // Reused buffer of zeros for holes, resized to frames × channels on each use; only onRead
    // touches it, on the loop thread.
    std::vector<float> silence;

    // State reported by callbacks on the loop thread, guarded by `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    pa_context_state_t contextState = PA_CONTEXT_UNCONNECTED;
    pa_stream_state_t streamState = PA_STREAM_UNCONNECTED;
    // One reply slot shared by every introspection request: request() clears replied and replyOk
    // first and the callbacks fill them. Each request is awaited before the next starts, so the
    // fields belong to one request at a time.
    bool replied = false;
    bool replyOk = false;
    QByteArray replyName;
    pa_sample_spec replySpec{};
    pa_channel_map replyMap{};

    // Server name of the source to record: set by findSource, then used by readFormat and by the
    // record stream.
    QByteArray name;
    Format format;
    pa_channel_map channelMap{}; // the source's own layout, or a plain one for a forced count

    // Waits until `done` holds or the time runs out; false on time-out.
    template <typename Pred>
    bool waitFor(Pred done)
    {
        // wait_for with a predicate checks done under the lock before sleeping and after each
        // wake, so a notify that came before the wait is not lost. It returns false only when the
        // time is up and done still does not hold.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done(); });
    }

    void notify()
    {
        // Wakes every waiter; the callbacks release the mutex before calling this, so a woken
        // waiter can take it at once.
        changed.notify_all();
    }

    // Records every context state change; leaving READY also ends the waits in request() and
    // waitForStream().
    static void onContextState(pa_context *c, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        {
            std::lock_guard lock(d->mutex);
            d->contextState = pa_context_get_state(c);
        }
        d->notify();
    }

    static void onStreamState(pa_stream *s, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        {
            std::lock_guard lock(d->mutex);
            d->streamState = pa_stream_get_state(s);
        }
        d->notify();
    }

    static void onServerInfo(pa_context *, const pa_server_info *info, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        {
            std::lock_guard lock(d->mutex);
            d->replied = true;
            const char *n = nullptr;
            // Microphone takes the server's default source; OutputMonitor takes the default sink,
            // whose monitor findSource looks up next. A missing info or an empty name leaves
            // replyOk false, which request() reports as PA_ERR_NOENTITY unless the context names
            // an error.
            if (info)
                n = d->source == Source::Microphone ? info->default_source_name : info->default_sink_name;
            d->replyOk = n && *n;
            d->replyName = d->replyOk ? QByteArray(n) : QByteArray();
        }
        d->notify();
    }

    // Runs once per matching sink and once more with eol set. Only the first entry counts, because
    // replied is already true after it. An end of list with no entry sets replied but leaves
    // replyOk false, so the lookup is reported as failed.
    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        {
            std::lock_guard lock(d->mutex);
            if (info && !d->replied) {
                d->replyOk = info->monitor_source_name && *info->monitor_source_name;
                d->replyName = d->replyOk ? QByteArray(info->monitor_source_name) : QByteArray();
            }
            if (eol || info)
                d->replied = true;
        }
        d->notify();
    }

    // Same pattern as onSinkInfo, keeping the first entry's sample spec and channel map.
    static void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        {
            std::lock_guard lock(d->mutex);
            if (info && !d->replied) {
                d->replyOk = true;
                d->replySpec = info->sample_spec;
                d->replyMap = info->channel_map;
            }
            if (eol || info)
                d->replied = true;
        }
        d->notify();
    }

    // Drains everything readable in one call. Each peek yields one fragment, which is handed over
    // and then dropped before the next peek.
    static void onRead(pa_stream *s, size_t, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        // Bytes per interleaved float frame. With 2 channels this is 8, so a 32768-byte fragment
        // is 4096 frames; a remainder smaller than one frame is not passed on.
        const size_t frameBytes = sizeof(float) * size_t(d->format.channels);
        while (pa_stream_readable_size(s) > 0) {
            const void *bytes = nullptr;
            size_t n = 0;
            // On error or an empty buffer the loop ends without a drop, since a drop may only
            // follow a peek that returned data.
            if (pa_stream_peek(s, &bytes, &n) < 0 || n == 0)
                return;
            const auto frames = qsizetype(n / frameBytes);
            // Without a DataFn the fragment is still dropped, so the server's buffer keeps moving.
            if (d->data && frames > 0) {
                if (bytes) {
                    d->data(static_cast<const float *>(bytes), frames);
                } else {
                    // A gap in the server's buffer: keep the track's timing with silence.
                    d->silence.assign(size_t(frames) * size_t(d->format.channels), 0.0f);
                    d->data(d->silence.data(), frames);
                }
            }
            pa_stream_drop(s);
        }
    }

    // Runs an introspection request and waits for its reply, within the time limit.
    std::optional<int> request(const std::function<pa_operation *()> &make)
    {
        {
            // Returns nullopt when a reply came and found what was asked for; otherwise it returns
            // a libpulse error code. The flags are cleared before the operation exists, so no
            // callback of this request can be missed.
            std::lock_guard lock(mutex);
            replied = false;
            replyOk = false;
        }
        // make() calls into libpulse from this thread, which needs the loop lock. The lock is
        // released again before waiting, so the loop thread can run the callback.
        pa_threaded_mainloop_lock(loop);
        pa_operation *op = make();
        pa_threaded_mainloop_unlock(loop);
        if (!op)
            return pa_context_errno(context);
        // Also stops waiting when the context leaves READY, since no reply would come then.
        const bool answered = waitFor([&] { return replied || contextState != PA_CONTEXT_READY; });
        pa_threaded_mainloop_lock(loop);
        // A timed-out operation is cancelled so that its callback cannot fire later and fill the
        // fields of the next request.
        if (!answered)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        // Read under the loop lock, because the loop thread may change the context's error.
        const int err = pa_context_errno(context);
        pa_threaded_mainloop_unlock(loop);
        if (!answered)
            return int(PA_ERR_TIMEOUT);
        std::lock_guard lock(mutex);
        // Worked through: if the context dropped before any reply and err is 0, the result is
        // PA_ERR_CONNECTIONTERMINATED; if the reply named nothing and err is 0, the result is
        // PA_ERR_NOENTITY.
        if (!replied)
            return err ? err : int(PA_ERR_CONNECTIONTERMINATED);
        if (!replyOk)
            return err ? err : int(PA_ERR_NOENTITY);
        return std::nullopt;
    }

    // The context's last error, or `fallback` when it names none.
    int contextError(int fallback)
    {
        // pa_context_errno is read under the loop lock. A 0 means no error was recorded, so the
        // caller's fallback code is returned instead.
        pa_threaded_mainloop_lock(loop);
        const int err = pa_context_errno(context);
        pa_threaded_mainloop_unlock(loop);
        return err ? err : fallback;
    }

    // Starts the loop thread and connects to the server, within the time limit.
    std::optional<Failure> connect()
    {
        // Early returns leave whatever was made so far in place; open() calls teardown() on any
        // failure.
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return Failure{Step::Connect, PA_ERR_INTERNAL};
        pa_proplist *props = applicationProperties();
        // No name here: it would replace the application name of the list.
        context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), nullptr, props);
        pa_proplist_free(props);
        if (!context)
            return Failure{Step::Connect, PA_ERR_INTERNAL};
        // The state callback is set before the loop starts and before connecting, so no state
        // change goes unrecorded.
        pa_context_set_state_callback(context, &Impl::onContextState, this);
        if (pa_threaded_mainloop_start(loop) < 0)
            return Failure{Step::Connect, PA_ERR_INTERNAL};
        pa_threaded_mainloop_lock(loop);
        // With PA_CONTEXT_NOAUTOSPAWN, connecting fails when no server runs, instead of starting
        // one.
        const int rc = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_unlock(loop);
        if (rc < 0)
            return Failure{Step::Connect, contextError(PA_ERR_CONNECTIONREFUSED)};
        // A settled state is READY, FAILED or TERMINATED. The last two are reported with the
        // context's error, or PA_ERR_CONNECTIONREFUSED when it names none.
        const bool settled = waitFor([&] {
            return contextState == PA_CONTEXT_READY || contextState == PA_CONTEXT_FAILED
                   || contextState == PA_CONTEXT_TERMINATED;
        });
        if (!settled)
            return Failure{Step::Connect, PA_ERR_TIMEOUT};
        if (contextState != PA_CONTEXT_READY)
            return Failure{Step::Connect, contextError(PA_ERR_CONNECTIONREFUSED)};
        return std::nullopt;
    }

    // The default device, and for the output its monitor: sets `name`.
    std::optional<Failure> findSource()
    {
        // First request: the server's default device. Its name is copied out of the shared reply
        // slot under the mutex before the slot is reused.
        if (auto err = request([&] { return pa_context_get_server_info(context, &Impl::onServerInfo, this); }))
            return Failure{Step::DefaultDevice, *err};
        QByteArray device;
        {
            std::lock_guard lock(mutex);
            device = replyName;
        }
        // For the output the default is a sink, which cannot be recorded directly; a second
        // request replaces its name with the name of its monitor source.
        if (source == Source::OutputMonitor) {
            if (auto err = request([&] {
                    return pa_context_get_sink_info_by_name(context, device.constData(), &Impl::onSinkInfo, this);
                }))
                return Failure{Step::Device, *err};
            std::lock_guard lock(mutex);
            device = replyName;
        }
        name = device;
        return std::nullopt;
    }

    // The source's rate and channels, as float: sets `format` and `channelMap`.
    std::optional<Failure> readFormat()
    {
        if (auto err = request([&] {
                return pa_context_get_source_info_by_name(context, name.constData(), &Impl::onSourceInfo, this);
            }))
            return Failure{Step::Device, *err};
        pa_sample_spec sampleFormat;
        {
            std::lock_guard lock(mutex);
            sampleFormat = replySpec;
            channelMap = replyMap;
        }
        // The stream always asks for native-endian 32-bit float while keeping the source's rate;
        // the server converts from the source's own sample format.
        sampleFormat.format = PA_SAMPLE_FLOAT32NE;
        // A forced count replaces the source's map with the default layout for that count. For
        // example, forcing 2 on a 6-channel source gives a plain stereo map, and the server mixes
        // down.
        if (forcedChannels > 0) {
            sampleFormat.channels = uint8_t(forcedChannels);
            pa_channel_map_init_extend(&channelMap, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
        }
        // The usual layouts stop at six channels; a source with more keeps its own.
        if (!pa_sample_spec_valid(&sampleFormat) || !pa_channel_map_compatible(&channelMap, &sampleFormat))
            return Failure{Step::Format, PA_ERR_INVALID};
        // format is set only once the spec and the map have passed both checks.
        format = Format{int(sampleFormat.rate), int(sampleFormat.channels)};
        return std::nullopt;
    }

    // Makes the record stream and asks for blocks of kFragmentFrames.
    std::optional<Failure> connectStream(DataFn fn)
    {
        // Built from format rather than from the source's spec, so the stream matches what
        // readFormat checked, including a forced count.
        pa_sample_spec sampleFormat;
        sampleFormat.format = PA_SAMPLE_FLOAT32NE;
        sampleFormat.rate = uint32_t(format.sampleRate);
        sampleFormat.channels = uint8_t(format.channels);
        // Everything from creating the stream to connecting it runs under the loop lock, so onRead
        // and onStreamState cannot fire before data and both callbacks are set.
        pa_threaded_mainloop_lock(loop);
        pa_proplist *props = streamProperties(captureRole);
        stream = pa_stream_new_with_proplist(context, source == Source::Microphone ? "microphone" : "output monitor",
                                             &sampleFormat, &channelMap, props);
        pa_proplist_free(props);
        if (!stream) {
            pa_threaded_mainloop_unlock(loop);
            return Failure{Step::Stream, contextError(PA_ERR_INTERNAL)};
        }
        data = std::move(fn);
        pa_stream_set_state_callback(stream, &Impl::onStreamState, this);
        pa_stream_set_read_callback(stream, &Impl::onRead, this);
        pa_buffer_attr attr;
        // uint32_t(-1) leaves each of these sizes to the server; only fragsize is chosen.
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        // For two channels: 4096 × 8 = 32768 bytes per fragment.
        attr.fragsize = uint32_t(kFragmentFrames * pa_frame_size(&sampleFormat));
        const int rc = pa_stream_connect_record(stream, name.constData(), &attr, PA_STREAM_ADJUST_LATENCY);
        pa_threaded_mainloop_unlock(loop);
        if (rc < 0)
            return Failure{Step::Start, contextError(PA_ERR_INTERNAL)};
        return std::nullopt;
    }

    // Waits, within the time limit, until the stream records.
    std::optional<Failure> waitForStream()
    {
        // Also ends when the context drops; the failure is then reported through contextError.
        const bool settled = waitFor([&] {
            return streamState == PA_STREAM_READY || streamState == PA_STREAM_FAILED
                   || streamState == PA_STREAM_TERMINATED || contextState != PA_CONTEXT_READY;
        });
        if (!settled)
            return Failure{Step::Start, PA_ERR_TIMEOUT};
        if (streamState != PA_STREAM_READY)
            return Failure{Step::Start, contextError(PA_ERR_INTERNAL)};
        return std::nullopt;
    }

    // Does nothing once loop is null, so stop() and the destructor may both call it.
    void teardown()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        if (stream) {
            // Callbacks are cleared first, under the loop lock, so none of them runs against a
            // stream or context that is being released.
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock(loop);
        // Joins the loop thread: after this no callback runs any more.
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
        loop = nullptr;
        // data is cleared only after the loop thread has been joined, because onRead may be using
        // it until then.
        data = nullptr;
    }
};

// Only stores the settings; nothing touches the server until open().
SourceCapture::SourceCapture(Source source, int channels, int timeoutMs) : d(std::make_unique<Impl>())
{
    d->source = source;
    d->forcedChannels = channels;
    d->timeout = std::chrono::milliseconds(timeoutMs);
}

SourceCapture::~SourceCapture()
{
    stop();
}

Format SourceCapture::format() const
{
    return d->format;
}

QString SourceCapture::sourceName() const
{
    return QString::fromUtf8(d->name);
}

std::optional<Failure> SourceCapture::open()
{
    // A second open() while a capture is open is refused with PA_ERR_BADSTATE.
    if (d->loop)
        return Failure{Step::Connect, PA_ERR_BADSTATE};
    std::optional<Failure> failure = d->connect();
    if (!failure)
        failure = d->findSource();
    if (!failure)
        failure = d->readFormat();
    // Any failure frees the loop and the context, so open() can be called again.
    if (failure)
        d->teardown();
    return failure;
}

std::optional<Failure> SourceCapture::start(DataFn data)
{
    // Needs a successful open() and no stream yet. A failed start() tears everything down, so
    // open() must run again before the next start().
    if (!d->loop || !d->context || d->stream)
        return Failure{Step::Stream, PA_ERR_BADSTATE};
    std::optional<Failure> failure = d->connectStream(std::move(data));
    if (!failure)
        failure = d->waitForStream();
    if (failure)
        d->teardown();
    return failure;
}

void SourceCapture::stop()
{
    d->teardown();
}

} // namespace harklog::pulse
