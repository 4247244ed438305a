#pragma once

#include <QFont>
#include <QString>

// The one place where the program's text styles are built. Sizes are in
// pixels: one logical pixel stands for one point of the original design.
namespace harklog::style {

enum class TextStyle {
    Title,       // 22
    Title2,      // 17
    Title3,      // 15
    Headline,    // 13 bold
    Body,        // 13
    Callout,     // 12
    Subheadline, // 11
    Footnote,    // 10
    Caption,     // 10
};

enum class Digits {
    Proportional,
    Monospaced, // every digit as wide as the others, for clocks that tick
};

inline const QString fontFamily = QStringLiteral("Noto Sans CJK JP");
// Same design with fixed-width digits (Qt 6.4 cannot switch on "tnum").
inline const QString monospacedFamily = QStringLiteral("Noto Sans Mono CJK JP");

int pixelSize(TextStyle style);

// The font of a named style.
QFont font(TextStyle style, Digits digits = Digits::Proportional);

// A font of the program's family at an explicit pixel size, for the few
// places whose sizes lie between the named styles.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, Digits digits = Digits::Proportional);

// Sets the application's default font to the body style. Needs a
// QGuiApplication.
void applyApplicationFont();

} // namespace harklog::style
