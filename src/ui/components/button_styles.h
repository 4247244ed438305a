#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace harklog {

// The red capsule of the record and stop buttons: white label, red fill that
// dims to 80 % while pressed. Apply with RecordButtonStyle::apply(button, large).
class RecordButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit RecordButtonStyle(bool large);
    static void apply(QAbstractButton *button, bool large);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;

private:
    bool m_large;
};

// The ink capsule of a card's main action: white on near-black in light
// appearance, black on white in dark; 75 % while pressed, 40 % when disabled.
class InkButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    InkButtonStyle();
    static void apply(QAbstractButton *button);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
};

// A bordered button in a row of large controls beside an ink button: the
// ink button's font, height and room beside the text (set the text first),
// so that the row's buttons line up.
void applyLargeControl(QAbstractButton *button);

} // namespace harklog
