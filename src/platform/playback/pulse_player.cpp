// Playback: FFmpeg decodes, libavfilter's "atempo" changes the speed without
// changing the pitch, and libpulse plays. Everything that touches the decoder
// or the stream runs under the threaded main loop's lock: the sound server's
// requests for data are answered on the loop's thread, the caller's commands
// take the lock for a moment.
#include "audio_player.h"

#include "platform/audio/ffmpeg_util.h"
#include "platform/pulse/stream_identity.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace harklog::playback {

namespace {

// How much sound the server holds ahead: short enough that a pause or a seek
// is heard at once, long enough that the process wakes rarely.
constexpr pa_usec_t targetLatencyUs = 200 * 1000;

// Lets a unique_ptr free a filter graph; avfilter_graph_free takes the pointer's address.
struct GraphDeleter {
    void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;

// Data flows from the input file through the decoder into the filter chain, then into m_pending,
// then to the PulseAudio stream. open() and the commands run on the caller's thread. The stream
// and context callbacks run on the loop's thread, under the lock the loop holds while calling
// them. The position is computed rather than read from the server: the segment's start plus the
// sound already heard, scaled by the rate.
class PulsePlayer final : public AudioPlayer {
public:
    // Stops the loop thread before the FFmpeg members are destroyed, so no callback can run on
    // them afterwards.
    ~PulsePlayer() override { disconnectServer(); }

    bool open(const QString &path)
    {
        ffmpeg::beQuiet();
        m_input = ffmpeg::openInput(path);
        if (!m_input)
            return false;
        // A file with no audio stream fails to open.
        const int index = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0)
            return false;
        m_stream = m_input->streams[index];
        const AVCodec *decoder = avcodec_find_decoder(m_stream->codecpar->codec_id);
        if (!decoder)
            return false;
        m_codec.reset(avcodec_alloc_context3(decoder));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), m_stream->codecpar) < 0 ||
            avcodec_open2(m_codec.get(), decoder, nullptr) < 0)
            return false;
        if (m_codec->sample_rate <= 0 || m_codec->ch_layout.nb_channels <= 0)
            return false;
        m_outRate = m_codec->sample_rate;
        // Mono stays mono and anything with more channels plays as stereo. The aformat filter in
        // the chain does the mixing.
        m_outChannels = m_codec->ch_layout.nb_channels == 1 ? 1 : 2;

        // The stream's own duration comes first, else the container's, which is in AV_TIME_BASE
        // units. For example, a time base of 1/44100 and a duration of 441000 give 10.0 seconds.
        if (m_stream->duration != AV_NOPTS_VALUE && m_stream->duration > 0)
            m_duration = m_stream->duration * av_q2d(m_stream->time_base);
        else if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0)
            m_duration = double(m_input->duration) / AV_TIME_BASE;
        // An unknown duration stays 0, and then every position is clamped to 0.
        if (!std::isfinite(m_duration) || m_duration < 0)
            m_duration = 0;
        m_packet = ffmpeg::makePacket();
        m_decoded = ffmpeg::makeFrame();
        m_filtered = ffmpeg::makeFrame();
        return m_packet && m_decoded && m_filtered;
    }

    double duration() const override { return m_duration; }

    double position() const override
    {
        Lock lock(m_loop);
        return positionLocked();
    }

    void setPosition(double seconds) override
    {
        Lock lock(m_loop);
        // A non-finite value becomes 0, and 90 with a 60-second file becomes 60.
        restartAt(std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, m_duration));
    }

    void setRate(float rate) override
    {
        // Ignores zero, negative and NaN rates.
        if (!(rate > 0.0f) || !std::isfinite(rate))
            return;
        Lock lock(m_loop);
        if (rate == m_rate)
            return;
        // The position is read at the old rate, before m_rate changes. restartAt then drops the
        // chain, which is rebuilt with the new atempo.
        const double here = positionLocked();
        m_rate = rate;
        restartAt(here);
    }

    bool play() override
    {
        if (m_failed)
            return false;
        // The first play only starts connecting. The stream opens later on the loop's thread, and
        // openStream reads m_playing to decide whether the stream starts corked.
        if (!m_loop && !connectServer())
            return false;
        Lock lock(m_loop);
        m_playing = true;
        if (m_pulseStream && pa_stream_get_state(m_pulseStream) == PA_STREAM_READY) {
            unref(pa_stream_cork(m_pulseStream, 0, nullptr, nullptr));
            pump();
        }
        return true;
    }

    void pause() override
    {
        Lock lock(m_loop);
        // Must come before m_playing is cleared, because positionLocked returns m_heldAt once
        // playback is not running.
        m_heldAt = positionLocked();
        m_playing = false;
        if (m_pulseStream && pa_stream_get_state(m_pulseStream) == PA_STREAM_READY)
            unref(pa_stream_cork(m_pulseStream, 1, nullptr, nullptr));
    }

    void stop() override
    {
        double here = 0;
        {
            Lock lock(m_loop);
            here = positionLocked();
            m_playing = false;
        }
        // Called outside the lock, because it takes the lock itself and then stops the loop
        // thread.
        disconnectServer();
        // Clearing the failure lets a later play() connect afresh. With m_loop now null, restartAt
        // runs without a lock, and its pump returns at once because there is no stream.
        m_failed = false;
        restartAt(here);
    }

    bool isPlaying() const override
    {
        Lock lock(m_loop);
        return m_playing && !m_failed;
    }

private:
    // Takes the loop's lock when there is a loop (before the first start
    // only the caller's thread touches the player).
    struct Lock {
        explicit Lock(pa_threaded_mainloop *loop) : m_loop(loop)
        {
            if (m_loop)
                pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock()
        {
            if (m_loop)
                pa_threaded_mainloop_unlock(m_loop);
        }
        pa_threaded_mainloop *m_loop;
    };

    static void unref(pa_operation *op)
    {
        if (op)
            pa_operation_unref(op);
    }

    // For example, 48000 Hz stereo gives 48000 × 2 × 4 = 384000 bytes per second.
    int bytesPerSecond() const { return m_outRate * m_outChannels * int(sizeof(float)); }

    // The time written to the server, minus what the server still holds ahead, is the sound heard;
    // each second of it covers `rate` seconds of the file. For example: segment start 30, 192000
    // bytes written at 384000 bytes per second is 0.5 s, latency 0.2 s, so 0.3 s heard; at rate
    // 1.5 that gives 30 + 0.45 = 30.45.
    double positionLocked() const
    {
        // Paused, the place is known exactly; the server's timing may lag a flush.
        if (!m_playing)
            return m_heldAt;
        double played = 0;
        // Before the stream is ready or anything is written, the position is the segment start.
        if (m_pulseStream && pa_stream_get_state(m_pulseStream) == PA_STREAM_READY && m_segmentBytes > 0) {
            pa_usec_t latency = 0;
            int negative = 0;
            double written = double(m_segmentBytes) / bytesPerSecond();
            // A failed latency query also leaves `played` at 0.
            if (pa_stream_get_latency(m_pulseStream, &latency, &negative) == 0) {
                const double ahead = (negative ? -1.0 : 1.0) * double(latency) / 1e6;
                played = std::max(0.0, written - ahead);
            }
        }
        return std::clamp(m_segmentStart + played * m_rate, 0.0, m_duration);
    }

    // Starts decoding again at `seconds` and drops what the server still
    // holds, so that the next sound heard is from there.
    void restartAt(double seconds)
    {
        // A drain still pending belongs to the old segment's end and must not end this one.
        if (m_drain) {
            pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
            m_drain = nullptr;
        }
        if (m_pulseStream && pa_stream_get_state(m_pulseStream) == PA_STREAM_READY)
            unref(pa_stream_flush(m_pulseStream, nullptr, nullptr));
        // Converts to the stream's time base and adds its start time. For example, 12.5 s with
        // time base 1/1000 and start 0 gives 12500. The backward seek lands at or before that
        // point; the atrim filter in buildGraph drops the surplus.
        const int64_t ts = int64_t(seconds / av_q2d(m_stream->time_base)) +
                           (m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0);
        av_seek_frame(m_input.get(), m_stream->index, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(m_codec.get());
        // The chain is rebuilt from the first frame decoded after the seek, with the new start and
        // rate.
        m_graph.reset();
        m_source = m_sink = nullptr;
        m_pending.clear();
        // Clears all three end flags, so a file that had played to its end decodes again.
        m_readEnded = m_decoderEnded = m_filterEnded = false;
        m_segmentStart = seconds;
        m_heldAt = seconds;
        m_segmentBytes = 0;
        // Refills at once when the stream is ready, so the new place is heard without waiting for
        // the server's next request.
        pump();
    }

    // The chain for the current speed, shaped after the first decoded frame:
    // cut to the start point, atempo, then the stream's float format.
    bool buildGraph(const AVFrame *frame)
    {
        GraphPtr graph(avfilter_graph_alloc());
        if (!graph)
            return false;
        AVChannelLayout layout{};
        // An unspecified layout gets the default layout for its channel count, so abuffer is
        // always given a named layout.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&layout, &frame->ch_layout);
        char layoutName[128] = {};
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        av_channel_layout_uninit(&layout);
        char args[512];
        // The source is described exactly as the decoder delivers frames; any conversion happens
        // in the chain.
        std::snprintf(args, sizeof args, "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                      m_stream->time_base.num, m_stream->time_base.den, frame->sample_rate,
                      av_get_sample_fmt_name(AVSampleFormat(frame->format)), layoutName);
        AVFilterContext *source = nullptr, *sink = nullptr;
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph.get()) < 0 ||
            avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                         graph.get()) < 0)
            return false;

        QByteArray chain;
        const int64_t startTs = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
        // Uses the same timestamp as restartAt's seek, cutting the samples between the key frame
        // and the requested point. At 0 no trim is needed.
        if (m_segmentStart > 0)
            chain += "atrim=start_pts=" +
                     QByteArray::number(qint64(m_segmentStart / av_q2d(m_stream->time_base)) + startTs) + ",";
        if (m_rate != 1.0f)
            chain += "atempo=" + QByteArray::number(double(m_rate), 'g', 6) + ",";
        // For example, start 12.5 s with time base 1/1000, rate 1.25, 48000 Hz stereo:
        // "atrim=start_pts=12500,atempo=1.25,aformat=sample_fmts=flt:sample_rates=48000:channel_layouts=stereo".
        chain += "aformat=sample_fmts=flt:sample_rates=" + QByteArray::number(m_outRate) +
                 ":channel_layouts=" + (m_outChannels == 1 ? "mono" : "stereo");

        // "outputs" is the source's open output, which feeds the chain's first filter. "inputs" is
        // the sink's open input, which takes the chain's last filter.
        AVFilterInOut *outputs = avfilter_inout_alloc();
        AVFilterInOut *inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        const int parsed = avfilter_graph_parse_ptr(graph.get(), chain.constData(), &inputs, &outputs, nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        // On failure the local graph is freed by GraphPtr and m_graph stays null.
        if (parsed < 0 || avfilter_graph_config(graph.get(), nullptr) < 0)
            return false;
        m_graph = std::move(graph);
        m_source = source;
        m_sink = sink;
        return true;
    }

    // Feeds one decoded frame (or the end, with null) to the chain.
    bool feed(AVFrame *frame)
    {
        if (!m_graph) {
            if (!frame)
                return true; // nothing was decoded since the restart
            if (!buildGraph(frame))
                return false;
        }
        // With KEEP_REF the frame keeps its data, which the caller unrefs afterwards. A null frame
        // marks the end of input.
        return av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
    }

    // Decodes until `wanted` bytes are ready or the file ends.
    void produce(qsizetype wanted)
    {
        // Each pass takes filtered output first, then flushes or decodes, and reads a packet only
        // when the decoder needs one. This keeps at most about `wanted` bytes buffered.
        while (m_pending.size() < wanted && !m_filterEnded) {
            if (m_graph) {
                const int got = av_buffersink_get_frame(m_sink, m_filtered.get());
                if (got >= 0) {
                    // The packed float format from aformat keeps every channel interleaved in
                    // data[0].
                    const int bytes = m_filtered->nb_samples * m_outChannels * int(sizeof(float));
                    m_pending.append(reinterpret_cast<const char *>(m_filtered->data[0]), bytes);
                    av_frame_unref(m_filtered.get());
                    continue;
                }
                if (got == AVERROR_EOF) {
                    m_filterEnded = true;
                    break;
                }
                // Any other sink error ends playback as if the file had ended.
                if (got != AVERROR(EAGAIN)) {
                    m_filterEnded = true;
                    break;
                }
            } else if (m_decoderEnded) {
                // An empty or undecodable segment ends at once, so pump can drain and end
                // playback.
                m_filterEnded = true; // ended before a single frame: nothing to play
                break;
            }
            if (m_decoderEnded) {
                // The decoder is done and the chain wants more: flush it.
                if (!feed(nullptr))
                    m_filterEnded = true;
                continue;
            }
            const int received = avcodec_receive_frame(m_codec.get(), m_decoded.get());
            if (received >= 0) {
                const bool fed = feed(m_decoded.get());
                av_frame_unref(m_decoded.get());
                if (!fed) {
                    m_filterEnded = true;
                    break;
                }
                continue;
            }
            if (received == AVERROR_EOF) {
                m_decoderEnded = true;
                // Without a chain yet, the branch at the top ends playback on the next pass.
                if (m_graph && !feed(nullptr))
                    m_filterEnded = true;
                continue;
            }
            // Any other decoding error is treated as the end of the decoder's output.
            if (received != AVERROR(EAGAIN)) {
                m_decoderEnded = true;
                continue;
            }
            // After reading stops, the flush packet is sent again each pass, and its result is not
            // checked, until the decoder reports EOF.
            if (m_readEnded) {
                avcodec_send_packet(m_codec.get(), nullptr);
                continue;
            }
            const int read = av_read_frame(m_input.get(), m_packet.get());
            if (read < 0) {
                m_readEnded = true;
                avcodec_send_packet(m_codec.get(), nullptr);
                continue;
            }
            // Packets of other streams are dropped.
            if (m_packet->stream_index == m_stream->index)
                avcodec_send_packet(m_codec.get(), m_packet.get()); // a bad packet is skipped
            av_packet_unref(m_packet.get());
        }
    }

    // Writes what the server asks for; at the end of the file, lets the
    // server play out what it holds.
    void pump()
    {
        if (!m_pulseStream || pa_stream_get_state(m_pulseStream) != PA_STREAM_READY)
            return;
        // A writable size of (size_t)-1 is libpulse's error value.
        const size_t writable = pa_stream_writable_size(m_pulseStream);
        if (writable == size_t(-1))
            return;
        if (writable > 0) {
            produce(qsizetype(writable));
            const size_t frameBytes = size_t(m_outChannels) * sizeof(float);
            size_t bytes = std::min(writable, size_t(m_pending.size()));
            // Only whole sample frames are written. For example, with 8-byte stereo frames, 1001
            // bytes become 1000.
            bytes -= bytes % frameBytes;
            if (bytes > 0) {
                // With no free callback, libpulse copies the data, so m_pending can be trimmed
                // right after the call.
                pa_stream_write(m_pulseStream, m_pending.constData(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
                m_pending.remove(0, qsizetype(bytes));
                m_segmentBytes += bytes;
            }
        }
        // A drain starts only once everything decoded has been written, and only while playing;
        // m_drain keeps it from starting twice.
        if (m_filterEnded && m_pending.isEmpty() && !m_drain && m_playing)
            m_drain = pa_stream_drain(m_pulseStream, &PulsePlayer::drained, this);
    }

    // Runs on the loop's thread with the lock held, like every callback here.
    static void drained(pa_stream *, int success, void *self)
    {
        auto *player = static_cast<PulsePlayer *>(self);
        if (player->m_drain) {
            pa_operation_unref(player->m_drain);
            player->m_drain = nullptr;
        }
        if (!success)
            return; // cancelled by a seek or a pause
        // The end of the file: stop and wind back to the start.
        player->m_playing = false;
        unref(pa_stream_cork(player->m_pulseStream, 1, nullptr, nullptr));
        // restartAt(0) also sets m_heldAt to 0, so the position then reads as the start.
        player->restartAt(0);
    }

    // The server asks for more data, and pump answers at once.
    static void requested(pa_stream *, size_t, void *self) { static_cast<PulsePlayer *>(self)->pump(); }

    static void streamState(pa_stream *stream, void *self)
    {
        auto *player = static_cast<PulsePlayer *>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            player->pump();
            break;
        case PA_STREAM_FAILED:
            // Read while m_playing is still true, so the stored position is the one computed from
            // the stream.
            player->m_heldAt = player->positionLocked();
            player->m_failed = true;
            player->m_playing = false;
            break;
        default:
            break;
        }
    }

    static void contextState(pa_context *context, void *self)
    {
        auto *player = static_cast<PulsePlayer *>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            player->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // While disconnectServer tears the connection down, m_closing keeps that teardown from
            // counting as a failure.
            if (!player->m_closing) {
                player->m_heldAt = player->positionLocked();
                player->m_failed = true;
                player->m_playing = false;
            }
            break;
        default:
            break;
        }
    }

    void openStream()
    {
        pa_sample_spec sampleSpec{};
        sampleSpec.format = PA_SAMPLE_FLOAT32LE;
        sampleSpec.rate = uint32_t(m_outRate);
        sampleSpec.channels = uint8_t(m_outChannels);
        pa_channel_map map;
        pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
        pa_proplist *props = pulse::streamProperties(pulse::playbackRole);
        m_pulseStream = pa_stream_new_with_proplist(m_context, "playback", &sampleSpec, &map, props);
        pa_proplist_free(props);
        if (!m_pulseStream) {
            // The stream never played, so the segment start is the position.
            m_heldAt = m_segmentStart;
            m_failed = true;
            m_playing = false;
            return;
        }
        pa_stream_set_state_callback(m_pulseStream, &PulsePlayer::streamState, this);
        pa_stream_set_write_callback(m_pulseStream, &PulsePlayer::requested, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // 200 ms in bytes: at 48000 Hz stereo float that is 76800. The fields set to -1 take the
        // server's defaults.
        attr.tlength = uint32_t(pa_usec_to_bytes(targetLatencyUs, &sampleSpec));
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        // Timing interpolation with automatic updates keeps pa_stream_get_latency current without
        // explicit queries. ADJUST_LATENCY makes tlength the overall latency. Without play()
        // having been called, the stream starts corked.
        auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                       PA_STREAM_ADJUST_LATENCY | (m_playing ? 0 : PA_STREAM_START_CORKED));
        if (pa_stream_connect_playback(m_pulseStream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            m_heldAt = m_segmentStart;
            m_failed = true;
            m_playing = false;
        }
    }

    bool connectServer()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return false;
        pa_proplist *props = pulse::applicationProperties();
        // No name here: it would replace the application name of the list.
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, props);
        pa_proplist_free(props);
        if (!m_context) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            return false;
        }
        pa_context_set_state_callback(m_context, &PulsePlayer::contextState, this);
        // Connecting and opening the stream go on on the loop's thread: the
        // caller never waits for the server.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            pa_context_unref(m_context);
            m_context = nullptr;
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            // m_failed makes play() return false until stop() clears it.
            m_failed = true;
            return false;
        }
        return true;
    }

    void disconnectServer()
    {
        if (!m_loop)
            return;
        {
            // The callbacks are cleared under the lock before the stream and context go, so the
            // loop thread cannot call back into the player during or after the teardown.
            Lock lock(m_loop);
            m_closing = true;
            if (m_drain) {
                pa_operation_cancel(m_drain);
                pa_operation_unref(m_drain);
                m_drain = nullptr;
            }
            if (m_pulseStream) {
                pa_stream_set_state_callback(m_pulseStream, nullptr, nullptr);
                pa_stream_set_write_callback(m_pulseStream, nullptr, nullptr);
                pa_stream_disconnect(m_pulseStream);
                pa_stream_unref(m_pulseStream);
                m_pulseStream = nullptr;
            }
            if (m_context) {
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
                m_context = nullptr;
            }
        }
        // Stopped outside the lock: stopping waits for the loop thread, which may need that lock
        // to finish.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_closing = false;
    }

    // FFmpeg
    ffmpeg::InputPtr m_input;
    // Points into m_input; valid as long as m_input is.
    AVStream *m_stream = nullptr;
    ffmpeg::CodecPtr m_codec;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_decoded;
    ffmpeg::FramePtr m_filtered;
    GraphPtr m_graph;
    // Both filter contexts point into m_graph and are cleared whenever it is dropped.
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    bool m_readEnded = false;
    bool m_decoderEnded = false;
    bool m_filterEnded = false;
    QByteArray m_pending; // float samples ready for the server

    // what is played
    double m_duration = 0;
    int m_outRate = 0;
    int m_outChannels = 0;
    // Always positive and finite; setRate enforces it.
    float m_rate = 1.0f;
    double m_segmentStart = 0;  // where decoding (re)started, in file seconds
    double m_heldAt = 0;        // the position while not playing
    quint64 m_segmentBytes = 0; // bytes written to the server since then
    bool m_playing = false;
    bool m_failed = false;
    bool m_closing = false;

    // libpulse
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_pulseStream = nullptr;
    pa_operation *m_drain = nullptr;
};

} // namespace

// Only the file header is read here; the sound server is first contacted on play().
std::unique_ptr<AudioPlayer> openFile(const QString &path)
{
    auto player = std::make_unique<PulsePlayer>();
    if (!player->open(path))
        return nullptr;
    return player;
}

} // namespace harklog::playback
