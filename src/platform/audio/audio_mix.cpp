/*
 * Mixes several audio files into one AAC .m4a. Each input becomes a Source that decodes its audio
 * stream and resamples it into a FIFO of planar float at one shared rate and layout. A producer
 * thread reads equal-length blocks from every Source, sums and clips them, and passes them through
 * a bounded BlockQueue to the calling thread. There an Encoder regroups them into AAC frames and
 * writes the file. mixInto fixes the common layout and rate before any Source is prepared, and
 * prepare must come before read. mixToM4a writes to a temporary beside the target and renames it
 * over the target only after a complete mix.
 */
#include "audio_mix.h"
#include "audio_strings.h"

#include "audio_decode.h"
#include "ffmpeg_util.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace harklog::audio {

namespace {

// Every failed step of a mix reports this same error, so callers cannot tell which step broke.
Error mixError()
{
    return Error{domains::quorvix, 1, strings::audio::mixFailed};
}

struct FifoDeleter {
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

// One input, decoded and converted to planar float at the mix rate and layout.
class Source {
public:
    // Opens the file, picks its best audio stream and opens a decoder for it. It returns false
    // when there are no channels or the rate is outside minSampleRate..maxSampleRate, and mixInto
    // then just leaves that input out.
    bool open(const QString &path)
    {
        m_in = ffmpeg::openInput(path);
        if (!m_in)
            return false;
        const AVCodec *codec = nullptr;
        m_stream = av_find_best_stream(m_in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec)
            return false;
        m_dec.reset(avcodec_alloc_context3(codec));
        if (!m_dec || avcodec_parameters_to_context(m_dec.get(), m_in->streams[m_stream]->codecpar) < 0)
            return false;
        if (avcodec_open2(m_dec.get(), codec, nullptr) < 0)
            return false;
        if (m_dec->ch_layout.nb_channels <= 0 || m_dec->sample_rate < minSampleRate
            || m_dec->sample_rate > maxSampleRate)
            return false;
        // Only the chosen stream is read.
        for (unsigned i = 0; i < m_in->nb_streams; ++i)
            if (int(i) != m_stream)
                m_in->streams[i]->discard = AVDISCARD_ALL;
        return true;
    }

    int channels() const { return m_dec->ch_layout.nb_channels; }
    int rate() const { return m_dec->sample_rate; }

    // Builds a resampler from the decoder's format, rate and layout to planar float at the shared
    // `layout` and `rate`, then the FIFO, frame and packet that read() needs. A decoder whose
    // channel order is unspecified gets the default layout for its channel count, so the resampler
    // has an ordered layout to map from.
    bool prepare(const AVChannelLayout &layout, int rate)
    {
        m_outChannels = layout.nb_channels;
        SwrContext *swr = nullptr;
        AVChannelLayout inLayout;
        if (m_dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, m_dec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &m_dec->ch_layout);
        const int rc = swr_alloc_set_opts2(&swr, const_cast<AVChannelLayout *>(&layout), AV_SAMPLE_FMT_FLTP, rate, &inLayout, m_dec->sample_fmt,
                                           m_dec->sample_rate, 0, nullptr);
        // The copied or default layout is only an input to the options call, so it is released
        // right away, on success and on failure.
        av_channel_layout_uninit(&inLayout);
        if (rc < 0 || !swr)
            return false;
        m_swr.reset(swr);
        // A mono voice goes to both sides at full level; the resampler's default
        // spreads it at -3 dB, which would leave the microphone quieter than the
        // other side.
        if (m_dec->ch_layout.nb_channels == 1 && m_outChannels == 2) {
            // With one input and a row stride of 1, entries 0 and 1 are the weights from the
            // single input to the left and right outputs, both 1.0.
            const double toBoth[2] = {1.0, 1.0};
            if (swr_set_matrix(m_swr.get(), toBoth, 1) < 0)
                return false;
        }
        if (swr_init(m_swr.get()) < 0)
            return false;
        // 8192 frames per channel is only the starting size; av_audio_fifo_write grows the FIFO as
        // convert() adds more.
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_outChannels, 8192));
        m_frame = ffmpeg::makeFrame();
        m_pkt = ffmpeg::makePacket();
        return m_fifo && m_frame && m_pkt;
    }

    // Up to `count` frames into `planes` (one per output channel); fewer only at the end.
    // A read error ends the input where it broke off.
    int read(float **planes, int count)
    {
        // Decodes until the FIFO holds `count` frames or the input is done, so only the final
        // reads come up short. For example, with count 8192 and 5000 frames left, the call returns
        // 5000, and every call after that returns 0.
        while (!m_done && av_audio_fifo_size(m_fifo.get()) < count)
            pump();
        const int got = std::min(count, av_audio_fifo_size(m_fifo.get()));
        if (got > 0 && av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(planes), got) < got)
            return 0;
        return got;
    }

private:
    // One step of the decode loop: it takes a decoded frame if there is one and otherwise feeds
    // one packet. EAGAIN means the decoder wants input. When reading fails, the flush packet is
    // sent, so later receives drain the decoder and end with AVERROR_EOF, which also flushes the
    // resampler. EAGAIN after the flush, or any other error, ends the input.
    void pump()
    {
        int rc = avcodec_receive_frame(m_dec.get(), m_frame.get());
        if (rc == 0) {
            convert(m_frame.get());
            av_frame_unref(m_frame.get());
            return;
        }
        if (rc == AVERROR_EOF) {
            convert(nullptr); // what the resampler still holds
            m_done = true;
            return;
        }
        if (rc != AVERROR(EAGAIN)) {
            m_done = true;
            return;
        }
        if (m_eofSent) {
            m_done = true;
            return;
        }
        rc = av_read_frame(m_in.get(), m_pkt.get());
        if (rc < 0) {
            avcodec_send_packet(m_dec.get(), nullptr);
            m_eofSent = true;
            return;
        }
        if (m_pkt->stream_index == m_stream)
            avcodec_send_packet(m_dec.get(), m_pkt.get()); // a bad packet is skipped
        av_packet_unref(m_pkt.get());
    }

    // Resamples one frame into m_buffer, or with nullptr flushes the samples the resampler still
    // delays, then appends the output to the FIFO. swr_get_out_samples gives an upper bound for
    // this input, and the buffer is laid out as one plane of that many floats per channel. For
    // example, a bound of 1200 with 2 channels needs 2400 floats, with planes at offsets 0 and
    // 1200. The buffer only ever grows and is reused on every call.
    void convert(const AVFrame *frame)
    {
        const int inCount = frame ? frame->nb_samples : 0;
        const int outMax = swr_get_out_samples(m_swr.get(), inCount);
        if (outMax <= 0)
            return;
        if (int(m_buffer.size()) < outMax * m_outChannels)
            m_buffer.resize(size_t(outMax) * m_outChannels);
        std::vector<uint8_t *> planes(m_outChannels);
        for (int c = 0; c < m_outChannels; ++c)
            planes[c] = reinterpret_cast<uint8_t *>(m_buffer.data() + size_t(c) * outMax);
        const int out = swr_convert(m_swr.get(), planes.data(), outMax,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inCount);
        if (out > 0)
            av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(planes.data()), out);
    }

    ffmpeg::InputPtr m_in;
    ffmpeg::CodecPtr m_dec;
    ffmpeg::SwrPtr m_swr;
    FifoPtr m_fifo;
    ffmpeg::FramePtr m_frame;
    ffmpeg::PacketPtr m_pkt;
    std::vector<float> m_buffer;
    int m_stream = -1;
    int m_outChannels = 1;
    // m_eofSent means the decoder has been told the input ended. m_done means no more samples will
    // reach the FIFO, so read() stops pumping.
    bool m_eofSent = false;
    bool m_done = false;
};

// Mixed blocks handed from the decoding thread to the encoding one.
struct Block {
    std::vector<float> samples; // planar: channel after channel, `frames` each
    // The number of valid frames in each plane. Planes always sit kBlockFrames apart, whatever
    // this count is.
    int frames = 0;
};

// A bounded hand-off from one producer to one consumer. push waits while 16 blocks are queued,
// which caps memory however far decoding runs ahead of encoding. cancel only wakes the pusher,
// because only the consumer cancels and it pops nothing afterwards.
class BlockQueue {
public:
    // False once the consumer gave up.
    bool push(Block b)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_blocks.size() < 16 || m_cancelled; });
        if (m_cancelled)
            return false;
        m_blocks.push_back(std::move(b));
        m_ready.notify_one();
        return true;
    }
    // Empty block = end.
    Block pop()
    {
        // There is no cancel check here: the producer always ends with an empty block unless it
        // was cancelled, and after cancelling the consumer no longer pops.
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_blocks.empty(); });
        Block b = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_space.notify_one();
        return b;
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_space.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<Block> m_blocks;
    bool m_cancelled = false;
};

// The number of frames per mixed block, which is also the plane stride inside every Block;
// Encoder::write uses the same stride.
constexpr int kBlockFrames = 8192;

// Runs on the producer thread. Each round reads up to kBlockFrames from every source into scratch
// and adds them into a zeroed block, so a source that has ended adds nothing. The block's length
// is the longest read, which makes the mix as long as the longest input. For example, reads of
// 8192 and 3000 give an 8192-frame block whose last 5192 frames hold the first source alone. When
// every source returns 0, the loop stops and the empty end block is sent.
void produce(std::vector<std::unique_ptr<Source>> &sources, int channels, BlockQueue &queue)
{
    std::vector<float> scratch(size_t(kBlockFrames) * channels);
    std::vector<float *> planes(channels);
    for (int c = 0; c < channels; ++c)
        planes[c] = scratch.data() + size_t(c) * kBlockFrames;
    for (;;) {
        Block block;
        block.samples.assign(size_t(kBlockFrames) * channels, 0.0f);
        for (auto &src : sources) {
            const int got = src->read(planes.data(), kBlockFrames);
            for (int c = 0; c < channels; ++c) {
                float *dst = block.samples.data() + size_t(c) * kBlockFrames;
                const float *s = planes[c];
                for (int i = 0; i < got; ++i)
                    dst[i] += s[i];
            }
            block.frames = std::max(block.frames, got);
        }
        if (block.frames == 0)
            break;
        // `v != v` is true only for NaN, which passes both range comparisons; it becomes silence
        // so that no NaN reaches the encoder.
        for (float &v : block.samples) {
            // Summed voices may go past full scale: clip rather than wrap or average.
            if (v > 1.0f)
                v = 1.0f;
            else if (v < -1.0f)
                v = -1.0f;
            else if (v != v)
                v = 0.0f;
        }
        // False means the consumer cancelled. No end block follows, since nothing will pop it.
        if (!queue.push(std::move(block)))
            return;
    }
    queue.push(Block{});
}

// Encodes planar float blocks as AAC-LC through the "ipod" muxer, which writes .m4a. open must
// succeed before write, and finish must follow the last write for the file to be complete.
class Encoder {
public:
    bool open(const QString &path, const AVChannelLayout &layout, int rate)
    {
        AVFormatContext *oc = nullptr;
        // The format is named explicitly because the temporary path ends in random characters, not
        // in .m4a, so it cannot be guessed from the name.
        if (avformat_alloc_output_context2(&oc, nullptr, "ipod", path.toUtf8().constData()) < 0 || !oc)
            return false;
        m_out.reset(oc);
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return false;
        m_enc.reset(avcodec_alloc_context3(codec));
        if (!m_enc)
            return false;
        m_enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_enc->sample_rate = rate;
        m_enc->profile = FF_PROFILE_AAC_LOW;
        m_enc->time_base = AVRational{1, rate};
        if (av_channel_layout_copy(&m_enc->ch_layout, &layout) < 0)
            return false;
        // The MP4 family keeps codec setup in the header, so the encoder is told to put it in
        // extradata rather than in the stream.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            m_enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(m_enc.get(), codec, nullptr) < 0)
            return false;
        // The stream parameters are copied after avcodec_open2, so they include the extradata the
        // open produced.
        m_st = avformat_new_stream(oc, nullptr);
        if (!m_st || avcodec_parameters_from_context(m_st->codecpar, m_enc.get()) < 0)
            return false;
        m_st->time_base = m_enc->time_base;
        if (avio_open(&oc->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) < 0)
            return false;
        if (avformat_write_header(oc, nullptr) < 0)
            return false;
        m_frame = ffmpeg::makeFrame();
        m_pkt = ffmpeg::makePacket();
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, layout.nb_channels, kBlockFrames * 2));
        return m_frame && m_pkt && m_fifo;
    }

    // The AAC encoder takes frames of exactly frame_size samples (1024 for AAC-LC), but blocks
    // arrive kBlockFrames at a time, so the FIFO keeps the remainder between calls. For example,
    // 8192 frames make exactly 8 encoder frames, while a last block of 3000 leaves 952 frames
    // after two encoder frames, and finish sends those.
    bool write(const Block &block, int channels)
    {
        std::vector<void *> planes(channels);
        for (int c = 0; c < channels; ++c)
            planes[c] = const_cast<float *>(block.samples.data()) + size_t(c) * kBlockFrames;
        if (av_audio_fifo_write(m_fifo.get(), planes.data(), block.frames) < block.frames)
            return false;
        const int size = m_enc->frame_size;
        while (av_audio_fifo_size(m_fifo.get()) >= size)
            if (!encodeFromFifo(size))
                return false;
        return true;
    }

    // Sends the remaining frames, which are fewer than frame_size, then flushes the encoder with a
    // null frame, writes the trailer and closes the file. The mix counts only if every step
    // succeeds.
    bool finish()
    {
        const int rest = av_audio_fifo_size(m_fifo.get());
        if (rest > 0 && !encodeFromFifo(rest))
            return false;
        if (!drain(nullptr))
            return false;
        if (av_write_trailer(m_out.get()) < 0)
            return false;
        if (avio_closep(&m_out->pb) < 0)
            return false;
        return true;
    }

private:
    // Fills a freshly allocated frame with `count` samples from the FIFO and stamps it with the
    // running sample count as pts, which fits the 1/rate time base. For example, the third
    // 1024-frame block gets pts 2048.
    bool encodeFromFifo(int count)
    {
        AVFrame *f = m_frame.get();
        // Releases the previous frame's buffers and layout before the frame is rebuilt and given a
        // new buffer.
        av_frame_unref(f);
        f->nb_samples = count;
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = m_enc->sample_rate;
        if (av_channel_layout_copy(&f->ch_layout, &m_enc->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
            return false;
        if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(f->data), count) < count)
            return false;
        f->pts = m_nextPts;
        m_nextPts += count;
        return drain(f);
    }

    // Sends one frame (nullptr starts the flush) and writes every packet the encoder returns. Each
    // packet is rescaled from the encoder's time base to the stream's, which avformat_write_header
    // may have changed. EAGAIN means more input is wanted and AVERROR_EOF means the flush is
    // finished; both count as success.
    bool drain(const AVFrame *frame)
    {
        if (avcodec_send_frame(m_enc.get(), frame) < 0)
            return false;
        for (;;) {
            const int rc = avcodec_receive_packet(m_enc.get(), m_pkt.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            av_packet_rescale_ts(m_pkt.get(), m_enc->time_base, m_st->time_base);
            m_pkt->stream_index = m_st->index;
            if (av_interleaved_write_frame(m_out.get(), m_pkt.get()) < 0)
                return false;
        }
    }

    ffmpeg::OutputPtr m_out;
    ffmpeg::CodecPtr m_enc;
    AVStream *m_st = nullptr;
    ffmpeg::FramePtr m_frame;
    ffmpeg::PacketPtr m_pkt;
    FifoPtr m_fifo;
    int64_t m_nextPts = 0;
};

// The rates AAC-LC carries; anything else is resampled to the next one up (or 48 kHz).
int aacRate(int rate)
{
    // For example, 44100 stays 44100, 37800 becomes 44100 and 96000 becomes 48000.
    static const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (int r : rates)
        if (rate <= r)
            return r;
    return 48000;
}

// Keeps every input that opens. The mix takes the largest channel count, capped at stereo, and the
// highest rate, raised to an AAC rate. Every Source is prepared to that one layout and rate, so
// blocks line up sample for sample. For example, a mono 16 kHz microphone and a stereo 48 kHz
// capture are mixed as stereo at 48 kHz.
Result<void> mixInto(const QStringList &inputs, const QString &target)
{
    std::vector<std::unique_ptr<Source>> sources;
    int channels = 0;
    int rate = 0;
    for (const QString &path : inputs) {
        auto src = std::make_unique<Source>();
        if (!src->open(path))
            continue;
        channels = std::max(channels, std::min(src->channels(), 2));
        rate = std::max(rate, src->rate());
        sources.push_back(std::move(src));
    }
    if (sources.empty())
        return mixError();
    rate = aacRate(rate);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    for (auto &src : sources)
        if (!src->prepare(layout, rate))
            return mixError();

    Encoder encoder;
    if (!encoder.open(target, layout, rate))
        return mixError();

    // Decoding and mixing run beside the encoder, which is the slow part.
    BlockQueue queue;
    // The lambda captures sources and queue by reference. No return lies between here and join, so
    // both outlive the thread.
    std::thread producer([&] { produce(sources, channels, queue); });
    bool ok = true;
    for (;;) {
        Block block = queue.pop();
        if (block.frames == 0)
            break;
        if (ok && !encoder.write(block, channels)) {
            ok = false;
            queue.cancel(); // the producer stops at its next push
            break;
        }
    }
    // Joined on every path, including after a cancel, because destroying a joinable std::thread
    // terminates the program.
    producer.join();
    if (!ok || !encoder.finish())
        return mixError();
    return {};
}

// A mix killed half-way (the program ended, the power went) leaves its hidden
// temporary beside the target: ".<name>.XXXXXX", as mkstemp names them. Only
// one mix ever writes a target, so any such file found before it starts is stale.
void removeStaleTemporaries(const QByteArray &folder, const QByteArray &name)
{
    // An empty folder means the target had no slash, so the current directory is searched.
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = '.' + name + '.';
    // Names are collected first and removed only after readdir is done, so the directory is not
    // changed while it is being read.
    std::vector<QByteArray> stale;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        // mkstemp replaces exactly six X's, so a leftover temporary is the prefix plus six
        // characters. For example, the target 'call.m4a' matches '.call.m4a.a1B2c3'.
        if (entry.size() == prefix.size() + 6 && entry.startsWith(prefix))
            stale.push_back(entry);
    }
    for (const QByteArray &entry : stale) {
        struct stat st;
        // Only regular files are removed; a symlink is judged as the link itself, not its target,
        // and is kept. Paths are resolved against the open directory handle.
        if (::fstatat(dirfd(dir), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirfd(dir), entry.constData(), 0);
    }
    ::closedir(dir);
}

} // namespace

// For example, '/rec/call.m4a' gives the folder '/rec', the name 'call.m4a' and the pattern
// '/rec/.call.m4a.XXXXXX'.
Result<void> mixToM4a(const QStringList &inputs, const QString &output)
{
    ffmpeg::beQuiet();
    const QByteArray out = QFile::encodeName(output);
    // With no slash, lastIndexOf gives -1. The folder is then empty, the name is the whole path,
    // and the dot is inserted at index 0.
    const qsizetype slash = out.lastIndexOf('/');
    removeStaleTemporaries(out.left(std::max<qsizetype>(slash, 0)), out.mid(slash + 1));
    QByteArray pattern = out;
    pattern.insert(slash + 1, '.');
    pattern += ".XXXXXX";
    // mkstemp creates the file to reserve the name and writes the six random characters into
    // pattern itself, so pattern is the temporary's path from here on. The descriptor is closed
    // because the muxer reopens the file by path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return mixError();
    // mkstemp makes the file private; the mixdown is as readable as its tracks.
    ::fchmod(fd, 0644);
    ::close(fd);
    const QString temp = QFile::decodeName(pattern);

    Result<void> result = mixInto(inputs, temp);
    // The temporary sits in the target's own directory, so std::rename replaces the target in one
    // step on POSIX.
    if (result && std::rename(pattern.constData(), out.constData()) != 0)
        result = mixError();
    if (!result)
        ::unlink(pattern.constData());
    return result;
}

} // namespace harklog::audio
