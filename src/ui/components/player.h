#pragma once

#include "platform/playback/audio_player.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

namespace harklog {

// The audio of one recording: load, play and pause at a chosen speed, move
// the position. Publishes its state for the player bar; the position is
// refreshed five times a second while playing and not at all while paused.
class Player : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double current READ current NOTIFY currentChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(float rate READ rate WRITE setRate NOTIFY rateChanged)
public:
    explicit Player(QObject *parent = nullptr);
    // With another way of opening files (tests use a fake).
    explicit Player(playback::Opener opener, QObject *parent = nullptr);
    ~Player() override;

    static const QList<float> &speeds();
    static constexpr int tickMs = 200;

    bool playing() const { return m_playing; }
    double current() const { return m_current; }
    double duration() const { return m_duration; }
    float rate() const { return m_rate; }
    bool hasAudio() const { return bool(m_audio); }
    QString location() const { return m_location; }

    // Loads a file; the same location as the last load is never opened
    // again, also when it failed to open. A file that does not open leaves
    // the player without audio, silently.
    void load(const QString &path);
    void toggle();
    // Moves to `seconds`, held within the file; with `autoplay` also starts.
    void seek(double seconds, bool autoplay);
    // Ends playback; the position, length and location stay.
    void stop();
    // Chooses the speed; an audio player takes it at once (without starting).
    void setRate(float rate);

public slots:
    // The position timer's tick: reads the position, and notices the end.
    void tick();

signals:
    void playingChanged(bool playing);
    void currentChanged(double current);
    void durationChanged(double duration);
    void rateChanged(float rate);

private:
    void setPlaying(bool playing);
    void setCurrent(double current);
    void setDuration(double duration);

    playback::Opener m_opener;
    std::unique_ptr<playback::AudioPlayer> m_audio;
    QTimer *m_timer;
    QString m_location;
    bool m_loaded = false;
    bool m_playing = false;
    double m_current = 0;
    double m_duration = 0;
    float m_rate = 1.0f;
};

// The label of a speed: "1×", "1.25×", "1.5×", "2×".
QString rateText(float rate);

} // namespace harklog
