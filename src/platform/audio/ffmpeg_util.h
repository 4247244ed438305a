#pragma once

// Small owners for FFmpeg's C objects, shared by every audio file operation.
// Kept in one header so that no caller frees an FFmpeg object by hand.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace harklog::ffmpeg {

struct FormatInputDeleter {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct FormatOutputDeleter {
    void operator()(AVFormatContext *c) const
    {
        if (!c)
            return;
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwrDeleter {
    void operator()(SwrContext *s) const { swr_free(&s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, FormatOutputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// Whether `path` (after links) is a regular file. FFmpeg opens a FIFO or a
// device without asking and then waits on it for ever, or reads without end.
inline bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a regular file for reading and finds its streams; null on failure.
inline InputPtr openInput(const QString &path)
{
    if (!isRegularFile(path))
        return {};
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return {};
    InputPtr owned(ctx);
    if (avformat_find_stream_info(ctx, nullptr) < 0)
        return {};
    return owned;
}

// Whether `seconds`, the length a file's header states for `stream`, fits in
// the file's size. A header may state any length. Uncompressed audio needs its
// exact bytes per second; no codec stores a second in less than a byte, so a
// compressed file stating more seconds than it has bytes is damaged or made up.
inline bool statedLengthFits(AVFormatContext *input, const AVStream *stream, double seconds)
{
    const double size = input->pb ? double(avio_size(input->pb)) : -1;
    if (size < 0 || !(seconds > 0))
        return true;
    const AVCodecParameters *par = stream->codecpar;
    const int bits = av_get_bits_per_sample(par->codec_id);
    const double bytesPerSecond =
        bits > 0 ? double(bits) / 8 * std::max(1, par->ch_layout.nb_channels) * par->sample_rate : 1.0;
    // A little room for a rounded header and a last partial block.
    return seconds * bytesPerSecond <= size * 1.01 + 65536;
}

// FFmpeg writes nothing to stderr: the program keeps no log.
inline void beQuiet() { av_log_set_level(AV_LOG_QUIET); }

} // namespace harklog::ffmpeg
