#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace harklog {

class Player;
class PlayerBarModel;

// The bar at the foot of a recording page: 15 s back, play/pause, 15 s
// forward, elapsed time, the position slider, the length and the speed menu.
// Children: playerBack, playerPlay, playerForward, playerElapsed,
// playerSlider, playerDuration, playerSpeed.
class PlayerBar : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBar(Player *player, QWidget *parent = nullptr);

    PlayerBarModel *model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void fillSpeedMenu();

    PlayerBarModel *m_model;
    QToolButton *m_back;
    QToolButton *m_play;
    QToolButton *m_forward;
    QLabel *m_elapsed;
    QSlider *m_slider;
    QLabel *m_duration;
    QToolButton *m_speed;
    QMenu *m_speedMenu;
};

} // namespace harklog
