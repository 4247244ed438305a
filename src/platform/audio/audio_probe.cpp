#include "audio_probe.h"

#include "audio_decode.h"
#include "ffmpeg_util.h"

#include <cmath>

namespace harklog::audio {

std::optional<double> probeDuration(const QString &path)
{
    ffmpeg::beQuiet();
    ffmpeg::InputPtr in = ffmpeg::openInput(path);
    if (!in)
        return std::nullopt;
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return std::nullopt;
    const AVStream *st = in->streams[index];
    // The rates speech decoding takes; a header stating 1 Hz makes days of a small file.
    if (st->codecpar->sample_rate < minSampleRate || st->codecpar->sample_rate > maxSampleRate)
        return std::nullopt;

    double seconds = NAN;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = st->duration * av_q2d(st->time_base);
    else if (in->duration != AV_NOPTS_VALUE && in->duration > 0)
        seconds = double(in->duration) / AV_TIME_BASE;
    else {
        // No length in the header (a capture cut off before its end was written):
        // count the packets instead.
        ffmpeg::PacketPtr pkt = ffmpeg::makePacket();
        int64_t total = 0;
        while (av_read_frame(in.get(), pkt.get()) >= 0) {
            if (pkt->stream_index == index && pkt->duration > 0)
                total += pkt->duration;
            av_packet_unref(pkt.get());
        }
        seconds = total * av_q2d(st->time_base);
    }
    if (!std::isfinite(seconds) || seconds < 0 || seconds > maxProbedSeconds
        || !ffmpeg::statedLengthFits(in.get(), st, seconds))
        return std::nullopt;
    return seconds;
}

} // namespace harklog::audio
