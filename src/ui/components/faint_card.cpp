/*
 * A plain widget that paints a rounded rect in the palette's faint fill, using the radius given at
 * construction, behind whatever children it holds.
 */
#include "faint_card.h"

#include "colors.h"

#include <QPainter>
#include <QPainterPath>

namespace harklog {

FaintCard::FaintCard(QWidget *parent, qreal radius) : QWidget(parent), m_radius(radius) {}

void FaintCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(card, faintFill(palette()));
}

} // namespace harklog
