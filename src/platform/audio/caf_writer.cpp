/*
 * Records audio as 32-bit float little-endian PCM in a CAF file through the FFmpeg muxer, and
 * measures how loud an audio file is. create opens the file and writes its header, write appends
 * interleaved frames, flushes them at once and tracks the running peak, and close writes the
 * trailer; the destructor also calls close. peakLevelDB decodes any file FFmpeg opens and reports
 * its largest sample magnitude in dB.
 */
#include "caf_writer.h"
#include "audio_strings.h"

#include "ffmpeg_util.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace harklog {

// open is true only between a successful create and close; while it is false, write and close do
// nothing.
struct CafWriter::State {
    ffmpeg::OutputPtr output;
    AVStream *stream = nullptr;
    ffmpeg::PacketPtr packet;
    bool open = false;
};

CafWriter::~CafWriter()
{
    (void)close();
}

// Returns a writer only once the header is on disk, and if a later step fails the file is removed.
// channels must be 1..64. block_align is 4 bytes per channel because each frame holds one float
// per channel.
Result<std::unique_ptr<CafWriter>> CafWriter::create(const QString &path, int sampleRate, int channels)
{
    ffmpeg::beQuiet();
    const Error failed{domains::quorvix, 1, strings::audio::recordingFileFailed};
    if (sampleRate <= 0 || channels <= 0 || channels > 64)
        return failed;
    std::unique_ptr<CafWriter> writer(new CafWriter);
    writer->m_state = std::make_unique<State>();
    writer->m_sampleRate = sampleRate;
    writer->m_channels = channels;
    State &s = *writer->m_state;

    AVFormatContext *ctx = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&ctx, nullptr, "caf", name.constData()) < 0 || !ctx)
        return failed;
    s.output.reset(ctx);
    s.stream = avformat_new_stream(ctx, nullptr);
    if (!s.stream)
        return failed;
    AVCodecParameters *par = s.stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_F32LE;
    par->sample_rate = sampleRate;
    av_channel_layout_default(&par->ch_layout, channels);
    par->bits_per_coded_sample = 32;
    par->block_align = 4 * channels;
    s.stream->time_base = AVRational{1, sampleRate};
    if (avio_open(&ctx->pb, name.constData(), AVIO_FLAG_WRITE) < 0)
        return failed;
    if (avformat_write_header(ctx, nullptr) < 0) {
        QFile::remove(path);
        return failed;
    }
    // Pushes the header to disk now, so a recording cut off later still starts with a readable
    // header.
    avio_flush(ctx->pb);
    s.packet = ffmpeg::makePacket();
    if (!s.packet) {
        QFile::remove(path);
        return failed;
    }
    s.open = true;
    return writer;
}

// Returns true for zero frames, and false for negative frames or for a write to a closed writer.
// The packet borrows the caller's buffer, and its data is cleared afterwards so it never keeps a
// pointer to that memory. pts counts frames in the 1/sampleRate time base; for example, after
// 48000 frames at 48 kHz the next packet starts at one second.
bool CafWriter::write(const float *interleaved, qsizetype frames)
{
    if (!m_state || !m_state->open || frames <= 0)
        return frames == 0;
    State &s = *m_state;
    // The caller's samples go straight to the muxer (the host is little-endian, as
    // the CAF float flag here says); av_write_frame does not keep the packet.
    s.packet->data = reinterpret_cast<uint8_t *>(const_cast<float *>(interleaved));
    s.packet->size = int(frames * m_channels * qsizetype(sizeof(float)));
    s.packet->stream_index = s.stream->index;
    s.packet->pts = s.packet->dts = m_frames;
    s.packet->duration = frames;
    const int rc = av_write_frame(s.output.get(), s.packet.get());
    s.packet->data = nullptr;
    s.packet->size = 0;
    if (rc < 0)
        return false;
    // Flushing after every write puts recorded audio on disk at once and makes a failed write show
    // up in pb->error now rather than at close.
    avio_flush(s.output->pb);
    if (s.output->pb->error < 0)
        return false;
    m_frames += frames;
    // Kept as the samples go by, so that the silence check at stop need not read
    // an hour of audio back from disk.
    const float *end = interleaved + frames * m_channels;
    float peak = m_peak;
    for (const float *v = interleaved; v != end; ++v)
        if (std::isfinite(*v)) // NaN or infinity is damage, not a loud voice
            peak = std::max(peak, std::fabs(*v));
    m_peak = peak;
    return true;
}

// The open flag is cleared first, so a second call, such as the destructor's, returns success
// without touching anything. A failed trailer and an earlier I/O error both fail the close, and
// the output is released in either case.
Result<void> CafWriter::close()
{
    if (!m_state || !m_state->open)
        return {};
    State &s = *m_state;
    s.open = false;
    const bool trailer = av_write_trailer(s.output.get()) >= 0;
    const bool ioOk = s.output->pb && s.output->pb->error >= 0;
    s.output.reset(); // closes the file
    s.packet.reset();
    if (!trailer || !ioOk)
        return Error{domains::quorvix, 1, strings::audio::recordingFileFailed};
    return {};
}

template <typename T>
static float sampleMagnitude(T v, double scale)
{
    return float(std::fabs(double(v) * scale));
}

// Converts a linear peak to dBFS. The floor of 1e-7 turns silence into -140 dB instead of
// log10(0); a peak of 0.5 gives about -6.02 dB.
float peakToDB(float peak)
{
    return 20.0f * std::log10(std::max(peak, 0.0000001f));
}

// Decodes the best audio stream to its end and returns the largest finite magnitude in dB; nullopt
// comes only when the file, stream or decoder cannot be opened. Formats are scaled to a full scale
// of 1.0: 16-bit by 1/32768, 32-bit by 1/2^31, and unsigned 8-bit centred at 128. Other formats,
// such as 64-bit integer, add nothing.
std::optional<float> peakLevelDB(const QString &path)
{
    ffmpeg::beQuiet();
    ffmpeg::InputPtr input = ffmpeg::openInput(path);
    if (!input)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    const AVCodecParameters *par = input->streams[streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return std::nullopt;
    ffmpeg::CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), par) < 0 || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;

    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    float peak = 0;
    // A planar frame has one plane per channel with nb_samples values each; a packed frame has a
    // single plane of nb_samples times channels values. For example, packed stereo 16-bit with
    // 1024 samples scans 2048 values in plane 0.
    auto scan = [&](const AVFrame *f) {
        const auto fmt = AVSampleFormat(f->format);
        const int channels = f->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(fmt);
        const int planes = planar ? channels : 1;
        const qsizetype perPlane = qsizetype(f->nb_samples) * (planar ? 1 : channels);
        for (int p = 0; p < planes; ++p) {
            const uint8_t *d = f->extended_data[p];
            for (qsizetype i = 0; i < perPlane; ++i) {
                float m = 0;
                switch (av_get_packed_sample_fmt(fmt)) {
                case AV_SAMPLE_FMT_FLT: m = std::fabs(reinterpret_cast<const float *>(d)[i]); break;
                case AV_SAMPLE_FMT_DBL: m = float(std::fabs(reinterpret_cast<const double *>(d)[i])); break;
                case AV_SAMPLE_FMT_S16: m = sampleMagnitude(reinterpret_cast<const int16_t *>(d)[i], 1.0 / 32768); break;
                case AV_SAMPLE_FMT_S32: m = sampleMagnitude(reinterpret_cast<const int32_t *>(d)[i], 1.0 / 2147483648.0); break;
                case AV_SAMPLE_FMT_U8: m = sampleMagnitude(int(d[i]) - 128, 1.0 / 128); break;
                default: break;
                }
                if (std::isfinite(m) && m > peak) // NaN or infinity is damage, not a loud voice
                    peak = m;
            }
        }
    };
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            scan(frame.get());
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            const int rc = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0)
                break; // a damaged tail ends the scan; what was read counts
            drain();
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The null packet flushes the decoder, so the frames it still holds are scanned too.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return peakToDB(peak);
}

} // namespace harklog
