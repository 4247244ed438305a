#pragma once

#include "common/error.h"

#include <QString>

#include <memory>
#include <optional>

namespace harklog {

// Writes interleaved 32-bit float samples into a Core Audio Format file while
// recording. The header promises "data until the end of the file" and every
// block is flushed to the file as it comes, so a file cut off by a crash stays
// readable up to its last block; close() then writes the exact length.
// Not thread-safe: one thread writes at a time.
class CafWriter {
public:
    ~CafWriter();
    CafWriter(const CafWriter &) = delete;
    CafWriter &operator=(const CafWriter &) = delete;

    // Creates (or replaces) `path` for `channels` channels at `sampleRate`.
    static Result<std::unique_ptr<CafWriter>> create(const QString &path, int sampleRate, int channels);

    // Appends `frames` frames of `channels()` interleaved samples; false on a write error.
    bool write(const float *interleaved, qsizetype frames);
    // Finishes the file; further writes are ignored. Also done by the destructor.
    Result<void> close();

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    qint64 framesWritten() const { return m_frames; }
    // The loudest sample written so far, over every channel (0 for none). Read it
    // once writing has stopped: it is kept on the writing thread.
    float peak() const { return m_peak; }

private:
    CafWriter() = default;
    struct State;
    std::unique_ptr<State> m_state;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_frames = 0;
    float m_peak = 0;
};

// A peak sample value in dB relative to full scale, floored at -140.
float peakToDB(float peak);

// The loudest sample of an audio file over every channel, in dB relative to full
// scale: 20 * log10(max(peak, 1e-7)), so silence and an empty file give -140.
// Absent when the file cannot be opened or decoded.
std::optional<float> peakLevelDB(const QString &path);

} // namespace harklog
