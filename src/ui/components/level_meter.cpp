/*
 * A fixed-size bar meter. setLevel stores the target and, while the meter is visible, animates the
 * shown level linearly from its current value, repainting at each step. paintEvent asks
 * level_meter_model for each bar's colour at the shown level.
 */
#include "level_meter.h"

#include "level_meter_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace harklog {

LevelMeter::LevelMeter(QWidget *parent) : QWidget(parent), m_glide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("levelMeter"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_glide->setDuration(meter::animationMs);
    m_glide->setEasingCurve(QEasingCurve::Linear);
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toFloat();
        update();
    });
}

void LevelMeter::setLevel(float level)
{
    // An equal target is ignored, so repeated samples do not restart the glide.
    if (level == m_target)
        return;
    m_target = level;
    m_glide->stop();
    m_glide->setStartValue(m_shown);
    m_glide->setEndValue(level);
    // A hidden meter jumps straight to the target, so it shows the current level as soon as it is
    // made visible.
    if (isVisible()) {
        m_glide->start();
    } else {
        m_shown = level;
        update();
    }
}

QSize LevelMeter::sizeHint() const
{
    return QSize(meter::barCount * meter::barWidth + (meter::barCount - 1) * meter::barSpacing, meter::barHeight);
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Bars are centred vertically when the widget is taller than a bar.
    const qreal top = (height() - meter::barHeight) / 2.0;
    for (int i = 0; i < meter::barCount; ++i) {
        const QRectF bar(i * (meter::barWidth + meter::barSpacing), top, meter::barWidth, meter::barHeight);
        QPainterPath path;
        path.addRoundedRect(bar, meter::cornerRadius, meter::cornerRadius);
        p.fillPath(path, meter::barColor(m_shown, i, palette()));
    }
}

} // namespace harklog
