#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace harklog {

// The microphone meter: one value per 4096 frames of the first channel, from
// their RMS level: -60 dBFS and below give 0, 0 dBFS gives 1, linear in dB
// between. Fed on the capture thread; blocks may cross calls.
class LevelMeter {
public:
    static constexpr int blockFrames = 4096;

    // Adds interleaved samples; calls `onLevel(float)` for each block completed.
    template <typename OnLevel>
    void feed(const float *interleaved, qsizetype frames, int channels, OnLevel &&onLevel)
    {
        if (!interleaved || channels <= 0)
            return;
        for (qsizetype i = 0; i < frames; ++i) {
            const float x = interleaved[i * channels];
            m_sumSquares += double(x) * x;
            if (++m_frames == blockFrames) {
                const float level = fromMeanSquare(m_sumSquares / blockFrames);
                m_sumSquares = 0;
                m_frames = 0;
                onLevel(level);
            }
        }
    }

    void reset()
    {
        m_sumSquares = 0;
        m_frames = 0;
    }

    // The meter value of a mean square sample value; NaN gives 0.
    static float fromMeanSquare(double meanSquare)
    {
        const float rms = std::sqrt(float(meanSquare));
        const float level = std::min((20.0f * std::log10(std::max(rms, 0.000001f)) + 60.0f) / 60.0f, 1.0f);
        return level >= 0.0f ? level : 0.0f; // negative or NaN give 0
    }

private:
    double m_sumSquares = 0;
    int m_frames = 0;
};

} // namespace harklog
