/*
 * Wraps an AudioPlayer made by the opener and mirrors its state in properties whose setters emit
 * only on a real change. load replaces the audio and resets the position. toggle plays or pauses
 * and starts or stops a 200 ms timer. tick polls the position and notices when playback ends.
 */
#include "player.h"

#include <QTimer>

#include <cmath>
#include <cstdio>

namespace harklog {

Player::Player(QObject *parent) : Player(playback::openFile, parent) {}

Player::Player(playback::Opener opener, QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_timer(new QTimer(this))
{
    m_timer->setInterval(tickMs);
    connect(m_timer, &QTimer::timeout, this, &Player::tick);
}

Player::~Player() = default;

const QList<float> &Player::speeds()
{
    static const QList<float> list{1.0f, 1.25f, 1.5f, 2.0f};
    return list;
}

void Player::load(const QString &path)
{
    // m_loaded lets a first load of an empty path go through.
    if (m_loaded && path == m_location)
        return;
    if (m_audio)
        m_audio->stop();
    setPlaying(false);
    m_timer->stop();
    m_location = path;
    m_loaded = true;
    // Without an opener, or when opening fails, m_audio is null and toggle, tick and seek return
    // early.
    m_audio = m_opener ? m_opener(path) : nullptr;
    setDuration(m_audio ? m_audio->duration() : 0.0);
    setCurrent(0);
}

void Player::toggle()
{
    if (!m_audio)
        return;
    if (m_playing) {
        m_audio->pause();
        setPlaying(false);
        m_timer->stop();
        return;
    }
    // The rate is set again on each start, so the chosen speed holds after a pause.
    m_audio->setRate(m_rate);
    m_audio->play();
    setPlaying(true);
    m_timer->start();
}

void Player::tick()
{
    if (!m_audio)
        return;
    setCurrent(m_audio->position());
    // Playback's end is seen only by polling, so playing turns false up to one tick late.
    if (!m_audio->isPlaying()) {
        setPlaying(false);
        m_timer->stop();
    }
}

void Player::seek(double seconds, bool autoplay)
{
    if (!m_audio)
        return;
    // NaN goes to 0 and other values are held in [0, duration]. The position is read back from the
    // audio rather than assumed.
    const double target = std::isnan(seconds) ? 0.0 : std::max(0.0, std::min(m_duration, seconds));
    m_audio->setPosition(target);
    setCurrent(m_audio->position());
    if (autoplay && !m_playing)
        toggle();
}

void Player::stop()
{
    if (m_audio)
        m_audio->stop();
    setPlaying(false);
    m_timer->stop();
}

void Player::setRate(float rate)
{
    if (rate != m_rate) {
        m_rate = rate;
        emit rateChanged(rate);
    }
    if (m_audio)
        m_audio->setRate(rate);
}

void Player::setPlaying(bool playing)
{
    if (playing != m_playing) {
        m_playing = playing;
        emit playingChanged(playing);
    }
}

void Player::setCurrent(double current)
{
    if (current != m_current) {
        m_current = current;
        emit currentChanged(current);
    }
}

void Player::setDuration(double duration)
{
    if (duration != m_duration) {
        m_duration = duration;
        emit durationChanged(duration);
    }
}

QString rateText(float rate)
{
    if (rate == 1.0f)
        return QStringLiteral("1×");
    char buffer[32];
    // %g drops trailing zeros: 1.25 prints "1.25" and 2.0 prints "2".
    std::snprintf(buffer, sizeof buffer, "%g", double(rate));
    return QString::fromLatin1(buffer) + QStringLiteral("×");
}

} // namespace harklog
