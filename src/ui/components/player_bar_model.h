#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace harklog {

class Player;

// What the player bar shows and does, apart from the widgets: the slider's
// drag (the position is moved once, on release), the 15-second jumps, the
// texts and the speed menu.
class PlayerBarModel : public QObject {
    Q_OBJECT
public:
    struct SpeedEntry {
        float rate;
        QString text;
        bool chosen;
    };

    explicit PlayerBarModel(Player *player, QObject *parent = nullptr);

    Player *player() const { return m_player; }

    // The slider's value while the user drags it.
    std::optional<double> dragging() const { return m_dragging; }

    QString elapsedText() const;
    QString durationText() const;
    // Slider range and value, in milliseconds (0 to the length, at least 1 s).
    int sliderMaximum() const;
    int sliderValue() const;
    QString playSymbol() const;
    QString playHelp() const;
    QString rateLabel() const;
    QList<SpeedEntry> speedEntries() const;

    void back();
    void forward();
    void togglePlay();
    // The user moves the slider: only the shown value follows.
    void drag(double seconds);
    // The user lets go: the player moves there (without starting).
    void release();
    void chooseRate(float rate);

signals:
    // Anything shown changed.
    void changed();

private:
    QPointer<Player> m_player;
    std::optional<double> m_dragging;
};

} // namespace harklog
