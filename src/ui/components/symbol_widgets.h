#pragma once

#include <QString>

class QAbstractButton;
class QObject;
class QLabel;

namespace harklog::symbols {

// The colour a symbol is drawn in, taken from the widget's palette.
enum class Tone {
    Primary,   // the text colour
    Secondary, // the text colour at half opacity
    Red,       // the recording red
    White,
};

// Shows `symbol` on a button or label and keeps its name in the widget's
// "symbol" property. The picture is redrawn when the palette changes (light
// and dark). Setting the same symbol again is cheap.
void setSymbol(QAbstractButton *button, const QString &symbol, int pixelSize = 16, Tone tone = Tone::Primary);
void setSymbol(QLabel *label, const QString &symbol, int pixelSize = 16, Tone tone = Tone::Primary);

// The symbol a widget shows (its "symbol" property).
QString symbolOf(const QObject *widget);

} // namespace harklog::symbols
