#include "audio_decode.h"

#include "ffmpeg_util.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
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

} // namespace

// One decode of a file into speech samples. The samples go into whichever list
// the caller hands to fill(), so a long file can be taken piece by piece.
class SpeechDecoder {
public:
    explicit SpeechDecoder(qsizetype maxSamples) : m_max(std::min(maxSamples, maxSpeechSamples)) {}

    DecodeStatus open(const QString &path);
    // `reserveInto`, when given, gets room for the whole stated length.
    DecodeStatus checkStatedLength(QList<float> *reserveInto);
    DecodeStatus fill(QList<float> &out, qsizetype size);
    bool atEnd() const { return m_ended; }
    double statedSeconds() const { return m_statedSeconds; }

private:
    std::optional<DecodeStatus> drain();
    DecodeStatus finish();
    bool push(SwrContext *swr, const AVFrame *frame);
    DecodeStatus pushed(bool ok) const
    {
        return ok ? DecodeStatus::Ok : m_tooLong ? DecodeStatus::TooLong : DecodeStatus::NoConverter;
    }

    qsizetype m_max;
    QList<float> *m_out = nullptr;
    qsizetype m_produced = 0; // over every fill
    ffmpeg::InputPtr m_input;
    AVStream *m_stream = nullptr;
    int m_streamIndex = -1;
    ffmpeg::CodecPtr m_decoder;
    ffmpeg::PacketPtr m_packet;
    double m_statedSeconds = 0;
    qsizetype m_statedSamples = -1; // the true length, where the container states one exactly
    Converter m_converter;
    ffmpeg::FramePtr m_frame;
    bool m_tooLong = false;
    bool m_ended = false;
    DecodeStatus m_failure = DecodeStatus::Ok; // once failed, it stays failed
};

// Runs `frame` (or, with null, the resampler's tail) into the current list.
bool SpeechDecoder::push(SwrContext *swr, const AVFrame *frame)
{
    QList<float> &out = *m_out;
    const int in = frame ? frame->nb_samples : 0;
    const int estimate = swr_get_out_samples(swr, in);
    if (estimate < 0)
        return false;
    const int room = estimate + 256;
    const qsizetype used = out.size();
    if (used + room > out.capacity())
        out.reserve(std::max<qsizetype>(used + room, out.capacity() * 2));
    out.resize(used + room);
    auto *dst = reinterpret_cast<uint8_t *>(out.data() + used);
    const int got =
        swr_convert(swr, &dst, room, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, in);
    if (got < 0) {
        out.resize(used);
        return false;
    }
    out.resize(used + got);
    m_produced += got;
    if (m_produced > m_max) {
        m_tooLong = true;
        return false;
    }
    // The resampler's tail can take more than one call to come out.
    if (!frame && got > 0)
        return push(swr, nullptr);
    return true;
}

DecodeStatus SpeechDecoder::open(const QString &path)
{
    m_input = ffmpeg::openInput(path);
    if (!m_input)
        return ffmpeg::isRegularFile(path) || !QFileInfo::exists(path) ? DecodeStatus::OpenFailed
                                                                         : DecodeStatus::ReadFailed;
    const AVCodec *codec = nullptr;
    m_streamIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_streamIndex < 0)
        return m_streamIndex == AVERROR_DECODER_NOT_FOUND ? DecodeStatus::NoConverter : DecodeStatus::OpenFailed;
    m_stream = m_input->streams[m_streamIndex];
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        if (static_cast<int>(i) != m_streamIndex)
            m_input->streams[i]->discard = AVDISCARD_ALL;
    }
    const int rate = m_stream->codecpar->sample_rate;
    if (rate < minSampleRate || rate > maxSampleRate)
        return DecodeStatus::ReadFailed;

    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0)
        return DecodeStatus::NoConverter;
    m_decoder->pkt_timebase = m_stream->time_base;
    if (avcodec_open2(m_decoder.get(), codec, nullptr) < 0)
        return DecodeStatus::NoConverter;
    m_frame = ffmpeg::makeFrame();
    m_packet = ffmpeg::makePacket();
    return m_frame && m_packet ? DecodeStatus::Ok : DecodeStatus::ReadFailed;
}

// Held against the file's size before any memory is taken: a header may
// state any length.
DecodeStatus SpeechDecoder::checkStatedLength(QList<float> *reserveInto)
{
    double seconds = -1;
    if (m_stream->duration > 0 && m_stream->time_base.den > 0)
        seconds = m_stream->duration * av_q2d(m_stream->time_base);
    else if (m_input->duration > 0)
        seconds = double(m_input->duration) / AV_TIME_BASE;
    if (!(seconds > 0))
        return DecodeStatus::Ok; // nothing stated: the decode itself is bounded
    if (!ffmpeg::statedLengthFits(m_input.get(), m_stream, seconds))
        return DecodeStatus::ReadFailed;
    m_statedSeconds = seconds;
    const bool uncompressed = av_get_bits_per_sample(m_stream->codecpar->codec_id) > 0;
    const double expected = seconds * speechSampleRate;
    if (expected > static_cast<double>(m_max))
        return DecodeStatus::TooLong;
    // Room for the expected length plus one second, so that a normal file
    // never grows the list while it is converted; a compressed file's stated
    // length is only trusted that far for its first ten minutes.
    if (reserveInto) {
        const double reserve = uncompressed ? expected : std::min(expected, 600.0 * speechSampleRate);
        reserveInto->reserve(static_cast<qsizetype>(reserve) + speechSampleRate);
    }
    // MP4 audio ends in a padded codec frame; its edit list states the true
    // length, which FFmpeg's decoder does not cut to. Other containers' stated
    // lengths are estimates and are never used to cut.
    if (std::strstr(m_input->iformat->name, "mp4") && m_stream->duration > 0 && m_stream->time_base.den > 0)
        m_statedSamples = av_rescale_q_rnd(m_stream->duration, m_stream->time_base,
                                           AVRational{1, speechSampleRate}, AV_ROUND_NEAR_INF);
    return DecodeStatus::Ok;
}

// Takes every frame the decoder has ready; a status on a failure that ends the file.
std::optional<DecodeStatus> SpeechDecoder::drain()
{
    for (;;) {
        const int rc = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return std::nullopt;
        if (rc == AVERROR_INVALIDDATA)
            continue; // one damaged frame: the rest of the file still counts
        if (rc < 0)
            return DecodeStatus::ReadFailed;
        if (m_frame->sample_rate < minSampleRate || m_frame->sample_rate > maxSampleRate)
            return DecodeStatus::ReadFailed; // a stream may change its rate midway
        if (!m_converter || !m_converter.input().matches(m_frame.get())) {
            // Flush what the old format still holds before switching.
            if (m_converter && !push(m_converter.get(), nullptr))
                return pushed(false);
            if (!m_converter.configure(m_frame.get()))
                return DecodeStatus::NoConverter;
        }
        const bool ok = push(m_converter.get(), m_frame.get());
        av_frame_unref(m_frame.get());
        if (!ok)
            return pushed(false);
    }
}

DecodeStatus SpeechDecoder::fill(QList<float> &out, qsizetype size)
{
    if (m_ended)
        return m_failure;
    m_out = &out;
    DecodeStatus status = DecodeStatus::Ok;
    while (out.size() < size) {
        const int rc = av_read_frame(m_input.get(), m_packet.get());
        if (rc == AVERROR_EOF) {
            // Demuxers report a failed read as the end of the file; the I/O context keeps the truth.
            if (m_input->pb && m_input->pb->error < 0 && m_input->pb->error != AVERROR_EOF)
                status = DecodeStatus::ReadFailed;
            else
                status = finish();
            m_ended = true;
            break;
        }
        if (rc < 0) { // an I/O or demuxing failure mid-file: never pass a cut file off as whole
            status = DecodeStatus::ReadFailed;
            break;
        }
        // A packet cut short by the end of the file still holds real samples:
        // a WAV written to a pipe states no length and always ends that way.
        if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
            status = DecodeStatus::ReadFailed;
            break;
        }
        if (auto failed = drain()) {
            status = *failed;
            break;
        }
    }
    m_out = nullptr;
    if (status != DecodeStatus::Ok) {
        m_ended = true;
        m_failure = status;
    }
    return status;
}

DecodeStatus SpeechDecoder::finish()
{
    avcodec_send_packet(m_decoder.get(), nullptr);
    if (auto failed = drain())
        return *failed;
    if (m_converter && !push(m_converter.get(), nullptr))
        return pushed(false);
    if (m_statedSamples >= 0) {
        // The index promised more than the file held: the data ends early.
        if (m_produced + speechSampleRate / 10 < m_statedSamples)
            return DecodeStatus::ReadFailed;
        // The padding came out last, into the list being filled now.
        const qsizetype excess = std::min(m_produced - m_statedSamples, m_out->size());
        if (excess > 0) {
            m_out->resize(m_out->size() - excess);
            m_produced -= excess;
        }
    }
    return DecodeStatus::Ok;
}

DecodedSamples decodeSpeechSamples(const QString &path, qsizetype maxSamples)
{
    ffmpeg::beQuiet();
    SpeechDecoder decoder(maxSamples);
    QList<float> samples;
    DecodeStatus status = decoder.open(path);
    if (status == DecodeStatus::Ok)
        status = decoder.checkStatedLength(&samples);
    if (status == DecodeStatus::Ok)
        status = decoder.fill(samples, std::numeric_limits<qsizetype>::max());
    if (status != DecodeStatus::Ok)
        return DecodedSamples{status, {}};
    return DecodedSamples{DecodeStatus::Ok, std::move(samples)};
}

SpeechWindows::SpeechWindows(qsizetype length) : m_length(std::max(length, 2 * cutRange)) {}

SpeechWindows::~SpeechWindows() = default;

DecodeStatus SpeechWindows::open(const QString &path)
{
    ffmpeg::beQuiet();
    m_decoder = std::make_unique<SpeechDecoder>(std::numeric_limits<qsizetype>::max());
    m_status = m_decoder->open(path);
    if (m_status == DecodeStatus::Ok)
        m_status = m_decoder->checkStatedLength(nullptr);
    return m_status;
}

double SpeechWindows::statedSeconds() const
{
    return m_decoder ? m_decoder->statedSeconds() : 0;
}

namespace {

// The quietest 20 ms of samples[from, to), as the index of its middle.
qsizetype quietestPoint(const QList<float> &samples, qsizetype from, qsizetype to)
{
    constexpr qsizetype step = speechSampleRate / 50;
    qsizetype best = to;
    double bestEnergy = std::numeric_limits<double>::infinity();
    for (qsizetype at = from; at + step <= to; at += step) {
        double energy = 0;
        for (qsizetype i = at; i < at + step; ++i)
            energy += double(samples[i]) * samples[i];
        // The later of equally quiet stretches keeps the window long.
        if (energy <= bestEnergy) {
            bestEnergy = energy;
            best = at + step / 2;
        }
    }
    return best;
}

} // namespace

bool SpeechWindows::next(QList<float> &window, qsizetype &start)
{
    if (!m_decoder || m_status != DecodeStatus::Ok)
        return false;
    window = std::move(m_carry);
    m_carry = {};
    // Room for a whole window and the decoder's last frame, so that it never grows.
    const qsizetype room = m_length + endSlack + 2 * 65536;
    window.reserve(room);
    m_status = m_decoder->fill(window, m_length + endSlack);
    if (m_status != DecodeStatus::Ok || window.isEmpty()) {
        window = {};
        return false;
    }
    start = m_nextStart;
    if (!m_decoder->atEnd()) {
        const qsizetype cut = quietestPoint(window, m_length - cutRange, m_length);
        m_carry.reserve(room);
        m_carry.resize(window.size() - cut);
        std::copy(window.cbegin() + cut, window.cend(), m_carry.begin());
        window.resize(cut);
    }
    m_nextStart += window.size();
    return true;
}

} // namespace harklog::audio
