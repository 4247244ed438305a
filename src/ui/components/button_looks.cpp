/*
 * Turns a capsule button's state into its label colour, fill opacity and padding without touching
 * any widget, so the button styles can work out the look again on each paint.
 */
#include "button_looks.h"

#include "colors.h"

namespace harklog::buttons {

CapsuleLook recordLook(bool large, bool pressed)
{
    QColor fill = accentRed();
    fill.setAlphaF(pressed ? 0.8f : 1.0f);
    return {Qt::white, fill, large ? QMargins(22, 9, 22, 9) : QMargins(14, 6, 14, 6)};
}

CapsuleLook inkLook(ColorScheme scheme, bool pressed, bool enabled)
{
    const bool dark = scheme == ColorScheme::Dark;
    QColor fill = dark ? QColor(Qt::white) : QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    // Pressed is checked first, so a pressed button shows 0.75 even when disabled.
    fill.setAlphaF(pressed ? 0.75f : (enabled ? 1.0f : 0.4f));
    return {dark ? QColor(Qt::black) : QColor(Qt::white), fill, QMargins(16, 7, 16, 7)};
}

} // namespace harklog::buttons
