/*
 * Holds the player bar's state and actions, apart from the widgets. It reads the player through a
 * guarded pointer, so every getter falls back to zero time, 1x speed or "play" once the player is
 * gone. Each player signal that changes what is shown is forwarded as changed. While the slider is
 * dragged, the drag position overrides the player's position in the texts and the slider value;
 * release seeks once and clears it.
 */
#include "player_bar_model.h"

#include "common/format.h"
#include "components_strings.h"
#include "player.h"

#include <algorithm>
#include <cmath>

namespace harklog {

namespace {

// Converts seconds to milliseconds for the slider. NaN, infinities, zero and negative values give
// 0, and large values are capped at the largest int. For example, 1.2345 s gives 1234.5 ms, which
// rounds to 1235.
int toMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return int(std::llround(std::min(seconds * 1000.0, 2147483647.0)));
}

} // namespace

PlayerBarModel::PlayerBarModel(Player *player, QObject *parent) : QObject(parent), m_player(player)
{
    connect(player, &Player::playingChanged, this, &PlayerBarModel::changed);
    connect(player, &Player::currentChanged, this, &PlayerBarModel::changed);
    connect(player, &Player::durationChanged, this, &PlayerBarModel::changed);
    connect(player, &Player::rateChanged, this, &PlayerBarModel::changed);
}

QString PlayerBarModel::elapsedText() const
{
    // During a drag the clock shows the drag position, not the player's position.
    return formatClock(m_dragging ? *m_dragging : (m_player ? m_player->current() : 0.0));
}

QString PlayerBarModel::durationText() const
{
    return formatClock(m_player ? m_player->duration() : 0.0);
}

int PlayerBarModel::sliderMaximum() const
{
    // The length is raised to at least 1 s, so an empty or unknown length still gives the range 0
    // to 1000 rather than 0 to 0.
    return toMilliseconds(std::max(m_player ? m_player->duration() : 0.0, 1.0));
}

int PlayerBarModel::sliderValue() const
{
    return toMilliseconds(m_dragging ? *m_dragging : (m_player ? m_player->current() : 0.0));
}

QString PlayerBarModel::playSymbol() const
{
    return m_player && m_player->playing() ? QStringLiteral("pause.circle.fill") : QStringLiteral("play.circle.fill");
}

QString PlayerBarModel::playHelp() const
{
    return m_player && m_player->playing() ? strings::components::pause : strings::components::play;
}

QString PlayerBarModel::rateLabel() const
{
    return rateText(m_player ? m_player->rate() : 1.0f);
}

QList<PlayerBarModel::SpeedEntry> PlayerBarModel::speedEntries() const
{
    QList<SpeedEntry> entries;
    for (float speed : Player::speeds())
        entries.append({speed, rateText(speed), m_player && m_player->rate() == speed});
    return entries;
}

void PlayerBarModel::back()
{
    if (m_player)
        m_player->seek(m_player->current() - 15, false);
}

void PlayerBarModel::forward()
{
    if (m_player)
        m_player->seek(m_player->current() + 15, false);
}

void PlayerBarModel::togglePlay()
{
    if (m_player)
        m_player->toggle();
}

void PlayerBarModel::drag(double seconds)
{
    // Only the stored position changes here, and changed lets the bar redraw its texts. The player
    // is not touched until release.
    m_dragging = seconds;
    emit changed();
}

void PlayerBarModel::release()
{
    // A release without a preceding drag does nothing, so a second release after the first is a
    // no-op.
    if (!m_dragging)
        return;
    const double target = *m_dragging;
    if (m_player)
        m_player->seek(target, false);
    m_dragging.reset();
    emit changed();
}

void PlayerBarModel::chooseRate(float rate)
{
    if (m_player)
        m_player->setRate(rate);
}

} // namespace harklog
