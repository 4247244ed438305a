#pragma once

#include <QString>

#include <functional>
#include <memory>

// Playback of one audio file at a chosen speed with its pitch kept.
namespace harklog::playback {

// One opened file. Every call is made from one thread (the main thread) and
// returns at once; the sound is made on a thread of the player's own.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // Length of the file in seconds.
    virtual double duration() const = 0;
    // Where playback is (what is heard now), in seconds.
    virtual double position() const = 0;
    // Moves playback; keeps playing or paused as it was.
    virtual void setPosition(double seconds) = 0;
    // Speed (1 = as recorded); changes while paused do not start playback.
    virtual void setRate(float rate) = 0;
    // Starts or resumes; false when it cannot start.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Pauses and lets go of the sound server; the position stays.
    virtual void stop() = 0;
    // False once paused, stopped, failed, or run to the end of the file (the
    // position then goes back to the start, ready to play again).
    virtual bool isPlaying() const = 0;
};

// Opens a file for playback; null when it cannot be played.
using Opener = std::function<std::unique_ptr<AudioPlayer>(const QString &path)>;

// FFmpeg decoding -> libavfilter "atempo" -> the sound server (libpulse).
// Opening reads the file's header only: it answers at once whether the file
// plays and how long it is.
std::unique_ptr<AudioPlayer> openFile(const QString &path);

} // namespace harklog::playback
