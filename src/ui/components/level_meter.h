#pragma once

#include <QWidget>

class QVariantAnimation;

namespace harklog {

// The microphone level as a row of 24 bars; changes glide over 80 ms.
class LevelMeter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(float level READ level WRITE setLevel)
public:
    explicit LevelMeter(QWidget *parent = nullptr);

    // The level asked for (0 to 1); the bars reach it after the glide.
    float level() const { return m_target; }
    void setLevel(float level);
    // The level the bars show at this moment.
    float shownLevel() const { return m_shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float m_target = 0;
    float m_shown = 0;
    QVariantAnimation *m_glide;
};

} // namespace harklog
