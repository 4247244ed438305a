#pragma once

#include <QList>
#include <QString>

#include <memory>

// Reads a whole audio file of any format FFmpeg opens and turns it into the
// samples speech engines take: 32-bit float, 16,000 Hz, one channel.
namespace harklog::audio {

inline constexpr int speechSampleRate = 16000;
// Twelve hours: no speech decode takes more, whatever the caller allows.
inline constexpr qsizetype maxSpeechSamples = qsizetype(12) * 3600 * speechSampleRate;
// Rates a speech file may have: below 8 kHz nothing is intelligible, and a
// header stating 1 Hz would turn a small file into days of samples.
inline constexpr int minSampleRate = 8000;
inline constexpr int maxSampleRate = 768000;

enum class DecodeStatus {
    Ok,
    OpenFailed,  // not a file FFmpeg opens, or no audio stream in it
    NoConverter, // no decoder for the stream, or no conversion to the target format
    ReadFailed,  // the file could not be read to its end, is not a regular file, has a rate
                 // outside minSampleRate..maxSampleRate, or states more length than it can hold
    TooLong,     // more samples than the caller can take
};

struct DecodedSamples {
    DecodeStatus status = DecodeStatus::Ok;
    QList<float> samples;
};

// Decodes `path` to 16 kHz mono float. Channels are averaged into one. Fails
// with TooLong as soon as the output would exceed `maxSamples` (never more
// than maxSpeechSamples), before the memory for it is taken. Blocks; call it
// off the main thread.
DecodedSamples decodeSpeechSamples(const QString &path, qsizetype maxSamples = maxSpeechSamples);

class SpeechDecoder;

// The same samples a few minutes at a time, so that the memory a
// transcription takes does not grow with the length of the audio. Each window
// ends at the quietest moment of its last seconds, where a cut splits no word
// if it can be helped. A file of any length may be read this way.
class SpeechWindows {
public:
    static constexpr qsizetype defaultLength = qsizetype(300) * speechSampleRate;
    // Where a window may end: within this much before its full length.
    static constexpr qsizetype cutRange = qsizetype(20) * speechSampleRate;
    // Audio that ends within this much after a window's full length stays in
    // that window: a last window of a moment would be too short for whisper.
    static constexpr qsizetype endSlack = qsizetype(30) * speechSampleRate;

    explicit SpeechWindows(qsizetype length = defaultLength);
    ~SpeechWindows();

    // Opens the file and checks what its header states.
    DecodeStatus open(const QString &path);
    // The next window and the index of its first sample in the whole audio.
    // False when the audio has ended or the decode failed (see status()).
    bool next(QList<float> &window, qsizetype &start);
    DecodeStatus status() const { return m_status; }
    // The length the file states, in seconds; 0 when it states none.
    double statedSeconds() const;

private:
    qsizetype m_length;
    std::unique_ptr<SpeechDecoder> m_decoder;
    DecodeStatus m_status = DecodeStatus::Ok;
    QList<float> m_carry; // the samples after the last cut
    qsizetype m_nextStart = 0;
};

} // namespace harklog::audio
