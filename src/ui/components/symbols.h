#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The program names its pictures by symbol ("play.circle.fill", "waveform");
// this registry maps each to an icon of the freedesktop naming scheme, taken
// from the desktop's icon theme with Adwaita as the fallback. Widgets keep the
// symbol name in their dynamic property "symbol" (see symbol_widgets.h).
namespace harklog::symbols {

inline constexpr const char *propertyName = "symbol";

// The freedesktop icon name for a symbol; empty for a symbol the registry
// does not know.
QString iconName(const QString &symbol);

// Every symbol the registry knows.
QStringList knownSymbols();

// Makes Adwaita the fallback icon theme. Idempotent; needs a QGuiApplication.
void useFallbackTheme();

// The symbol drawn in one colour (the icons are monochrome "-symbolic"
// pictures, recoloured so that they follow light and dark appearances).
// A null pixmap when the theme has no picture for it.
QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0);
QIcon icon(const QString &symbol, int pixelSize, const QColor &color, const QColor &disabledColor = QColor());

} // namespace harklog::symbols
