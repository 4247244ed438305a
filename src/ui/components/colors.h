#pragma once

#include <QColor>
#include <QPalette>

namespace harklog {

// The recording red of meters, record buttons and the live transcript.
QColor accentRed();
// The faint fill of cards and chips: the text colour of the current
// appearance at 5 % opacity, so it follows light and dark themes.
QColor faintFill(const QPalette &palette);
QColor faintFill();
// The primary text colour and the secondary one (the same at half opacity).
QColor primaryText(const QPalette &palette);
QColor secondaryText(const QPalette &palette);

} // namespace harklog
