/*
 * Shared colours: one fixed red, plus colours taken from a palette's active WindowText so they
 * follow light and dark palettes.
 */
#include "colors.h"

#include <QGuiApplication>

namespace harklog {

QColor accentRed()
{
    return QColor::fromRgb(224, 15, 14);
}

QColor faintFill(const QPalette &palette)
{
    QColor c = palette.color(QPalette::Active, QPalette::WindowText);
    c.setAlphaF(0.05f);
    return c;
}

// Reads the application palette, so a palette set on a single widget has no effect here.
QColor faintFill()
{
    return faintFill(QGuiApplication::palette());
}

QColor primaryText(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor secondaryText(const QPalette &palette)
{
    QColor c = primaryText(palette);
    c.setAlphaF(0.5f);
    return c;
}

} // namespace harklog
