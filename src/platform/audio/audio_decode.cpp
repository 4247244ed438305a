#include "audio_decode.h"

#include "ffmpeg_util.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace harklog::audio {

namespace {

// The input side of the resampler; rebuilt when a stream changes format midway.
struct InputFormat {
    int rate = 0;
    int format = -1;
    AVChannelLayout asGiven{}; // as the frames carry it, to notice a change
    AVChannelLayout layout{};  // as the resampler takes it

    bool matches(const AVFrame *frame) const
    {
        return rate == frame->sample_rate && format == frame->format
            && av_channel_layout_compare(&asGiven, &frame->ch_layout) == 0;
    }
};

class Converter {
public:
    ~Converter()
    {
        av_channel_layout_uninit(&m_in.layout);
        av_channel_layout_uninit(&m_in.asGiven);
    }

    bool configure(const AVFrame *frame)
    {
        av_channel_layout_uninit(&m_in.layout);
        av_channel_layout_uninit(&m_in.asGiven);
        if (av_channel_layout_copy(&m_in.asGiven, &frame->ch_layout) < 0)
            return false;
        m_in.rate = frame->sample_rate;
        m_in.format = frame->format;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
            av_channel_layout_default(&m_in.layout, std::max(1, frame->ch_layout.nb_channels));
        } else if (av_channel_layout_copy(&m_in.layout, &frame->ch_layout) < 0) {
            return false;
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, speechSampleRate, &m_in.layout,
                                static_cast<AVSampleFormat>(m_in.format), m_in.rate, 0, nullptr)
            < 0)
            return false;
        m_swr.reset(raw);
        // Keep the channel sum at unit gain (an average), so a loud stereo
        // file never leaves the -1..1 range after the downmix.
        av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
        return swr_init(raw) >= 0;
    }

    const InputFormat &input() const { return m_in; }
    SwrContext *get() const { return m_swr.get(); }
    explicit operator bool() const { return m_swr != nullptr; }

private:
    InputFormat m_in;
    ffmpeg::SwrPtr m_swr;
};

class Sink {
public:
    Sink(QList<float> &out, qsizetype max) : m_out(out), m_max(max) {}

    // Runs `frame` (or, with null, the resampler's tail) into the sample list.
    bool push(SwrContext *swr, const AVFrame *frame, bool &tooLong)
    {
        const int in = frame ? frame->nb_samples : 0;
        const int estimate = swr_get_out_samples(swr, in);
        if (estimate < 0)
            return false;
        const int room = estimate + 256;
        const qsizetype used = m_out.size();
        if (used + room > m_out.capacity())
            m_out.reserve(std::max<qsizetype>(used + room, m_out.capacity() * 2));
        m_out.resize(used + room);
        auto *dst = reinterpret_cast<uint8_t *>(m_out.data() + used);
        const int got = swr_convert(swr, &dst, room, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                    in);
        if (got < 0) {
            m_out.resize(used);
            return false;
        }
        m_out.resize(used + got);
        if (m_out.size() > m_max) {
            tooLong = true;
            return false;
        }
        // The resampler's tail can take more than one call to come out.
        if (!frame && got > 0)
            return push(swr, nullptr, tooLong);
        return true;
    }

private:
    QList<float> &m_out;
    qsizetype m_max;
};

} // namespace

DecodedSamples decodeSpeechSamples(const QString &path, qsizetype maxSamples)
{
    ffmpeg::beQuiet();
    DecodedSamples result;
    const auto fail = [&result](DecodeStatus status) {
        result.status = status;
        result.samples = {};
        return std::move(result);
    };

    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    if (!input)
        return fail(DecodeStatus::OpenFailed);
    const AVCodec *codec = nullptr;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0) {
        return fail(streamIndex == AVERROR_DECODER_NOT_FOUND ? DecodeStatus::NoConverter : DecodeStatus::OpenFailed);
    }
    AVStream *stream = input->streams[streamIndex];
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex)
            input->streams[i]->discard = AVDISCARD_ALL;
    }

    ffmpeg::CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return fail(DecodeStatus::NoConverter);
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return fail(DecodeStatus::NoConverter);

    // Room for the expected length plus one second, so that a normal file
    // never grows the list while it is converted. A file whose stated length
    // is already beyond the limit fails before any memory is taken for it.
    double seconds = -1;
    if (stream->duration > 0 && stream->time_base.den > 0)
        seconds = stream->duration * av_q2d(stream->time_base);
    else if (input->duration > 0)
        seconds = double(input->duration) / AV_TIME_BASE;
    if (seconds > 0) {
        const double expected = seconds * speechSampleRate;
        if (expected > static_cast<double>(maxSamples))
            return fail(DecodeStatus::TooLong);
        result.samples.reserve(static_cast<qsizetype>(expected) + speechSampleRate);
    }
    // MP4 audio ends in a padded codec frame; its edit list states the true
    // length, which FFmpeg's decoder does not cut to. Other containers' stated
    // lengths are estimates and are never used to cut.
    qsizetype statedSamples = -1;
    if (std::strstr(input->iformat->name, "mp4") && stream->duration > 0 && stream->time_base.den > 0)
        statedSamples = av_rescale_q_rnd(stream->duration, stream->time_base, AVRational{1, speechSampleRate},
                                         AV_ROUND_NEAR_INF);

    Converter converter;
    Sink sink(result.samples, maxSamples);
    bool tooLong = false;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    if (!packet || !frame)
        return fail(DecodeStatus::ReadFailed);

    // Takes every frame the decoder has ready; false on a failure that ends the file.
    const auto drain = [&]() -> std::optional<DecodeStatus> {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return std::nullopt;
            if (rc == AVERROR_INVALIDDATA)
                continue; // one damaged frame: the rest of the file still counts
            if (rc < 0)
                return DecodeStatus::ReadFailed;
            if (!converter || !converter.input().matches(frame.get())) {
                // Flush what the old format still holds before switching.
                if (converter && !sink.push(converter.get(), nullptr, tooLong))
                    return tooLong ? DecodeStatus::TooLong : DecodeStatus::NoConverter;
                if (!converter.configure(frame.get()))
                    return DecodeStatus::NoConverter;
            }
            const bool pushed = sink.push(converter.get(), frame.get(), tooLong);
            av_frame_unref(frame.get());
            if (!pushed)
                return tooLong ? DecodeStatus::TooLong : DecodeStatus::NoConverter;
        }
    };

    for (;;) {
        const int rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) // an I/O or demuxing failure mid-file: never pass a cut file off as whole
            return fail(DecodeStatus::ReadFailed);
        // A packet cut short by the end of the file still holds real samples:
        // a WAV written to a pipe states no length and always ends that way.
        if (packet->stream_index == streamIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
                return fail(DecodeStatus::ReadFailed);
            if (auto failed = drain())
                return fail(*failed);
        } else {
            av_packet_unref(packet.get());
        }
    }
    // Demuxers report a failed read as the end of the file; the I/O context keeps the truth.
    if (input->pb && input->pb->error < 0 && input->pb->error != AVERROR_EOF)
        return fail(DecodeStatus::ReadFailed);
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto failed = drain())
        return fail(*failed);
    if (converter && !sink.push(converter.get(), nullptr, tooLong))
        return fail(tooLong ? DecodeStatus::TooLong : DecodeStatus::NoConverter);
    if (statedSamples >= 0) {
        // The index promised more than the file held: the data ends early.
        if (result.samples.size() + speechSampleRate / 10 < statedSamples)
            return fail(DecodeStatus::ReadFailed);
        if (result.samples.size() > statedSamples)
            result.samples.resize(statedSamples);
    }
    return result;
}

} // namespace harklog::audio
