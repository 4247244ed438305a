#pragma once

#include <QList>
#include <QString>

#include <limits>

// Reads a whole audio file of any format FFmpeg opens and turns it into the
// samples speech engines take: 32-bit float, 16,000 Hz, one channel.
namespace harklog::audio {

inline constexpr int speechSampleRate = 16000;

enum class DecodeStatus {
    Ok,
    OpenFailed,  // not a file FFmpeg opens, or no audio stream in it
    NoConverter, // no decoder for the stream, or no conversion to the target format
    ReadFailed,  // the file could not be read to its end
    TooLong,     // more samples than the caller can take
};

struct DecodedSamples {
    DecodeStatus status = DecodeStatus::Ok;
    QList<float> samples;
};

// Decodes `path` to 16 kHz mono float. Channels are averaged into one. Fails
// with TooLong as soon as the output would exceed `maxSamples`, before the
// memory for it is taken. Blocks; call it off the main thread.
DecodedSamples decodeSpeechSamples(const QString &path,
                                   qsizetype maxSamples = std::numeric_limits<qsizetype>::max());

} // namespace harklog::audio
