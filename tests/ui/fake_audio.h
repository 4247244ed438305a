#pragma once

// A stand-in for the sound output: plays nothing, logs what it is asked to do,
// and is steered by the test through the shared log.
#include "platform/playback/audio_player.h"

#include <QStringList>

#include <memory>

namespace harklog::test {

// What a fake audio player was asked to do, kept after the player is gone.
struct FakeLog {
    QStringList opened;
    QStringList calls;
    double position = 0;
    float rate = 1;
    bool playing = false;
    bool failStart = false;
};

class FakeAudio : public playback::AudioPlayer {
public:
    FakeAudio(std::shared_ptr<FakeLog> log, double duration) : m_log(std::move(log)), m_duration(duration) {}
    double duration() const override { return m_duration; }
    double position() const override { return m_log->position; }
    void setPosition(double s) override
    {
        m_log->calls << QStringLiteral("seek %1").arg(s);
        m_log->position = s;
    }
    void setRate(float r) override
    {
        m_log->calls << QStringLiteral("rate %1").arg(double(r));
        m_log->rate = r;
    }
    bool play() override
    {
        m_log->calls << QStringLiteral("play");
        m_log->playing = !m_log->failStart;
        return m_log->playing;
    }
    void pause() override
    {
        m_log->calls << QStringLiteral("pause");
        m_log->playing = false;
    }
    void stop() override
    {
        m_log->calls << QStringLiteral("stop");
        m_log->playing = false;
    }
    bool isPlaying() const override { return m_log->playing; }

private:
    std::shared_ptr<FakeLog> m_log;
    double m_duration;
};

// Files named "*.m4a" open with a length of 100 s; anything else fails.
inline playback::Opener fakeOpener(std::shared_ptr<FakeLog> log)
{
    return [log](const QString &path) -> std::unique_ptr<playback::AudioPlayer> {
        log->opened << path;
        if (!path.endsWith(QLatin1String(".m4a")))
            return nullptr;
        return std::make_unique<FakeAudio>(log, 100.0);
    };
}

} // namespace harklog::test
