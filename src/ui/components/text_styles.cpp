/*
 * Turns named text styles into pixel sizes and fonts, and installs the body style as the
 * application's default font. The style overload goes through the pixel-size one, which picks the
 * monospaced family for Digits::Monospaced.
 */
#include "text_styles.h"

#include <QGuiApplication>

namespace harklog::style {

int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::Title:
        return 22;
    case TextStyle::Title2:
        return 17;
    case TextStyle::Title3:
        return 15;
    case TextStyle::Headline:
    case TextStyle::Body:
        return 13;
    case TextStyle::Callout:
        return 12;
    case TextStyle::Subheadline:
        return 11;
    case TextStyle::Footnote:
    case TextStyle::Caption:
        return 10;
    }
    // Reached only for a value outside the enumerators; it falls back to the body size.
    return 13;
}

QFont font(int px, QFont::Weight weight, Digits digits)
{
    QFont f(digits == Digits::Monospaced ? monospacedFamily : fontFamily);
    // Latin and symbols the CJK font lacks come from the usual sans serif.
    f.setFamilies({digits == Digits::Monospaced ? monospacedFamily : fontFamily, QStringLiteral("Noto Sans"),
                   QStringLiteral("DejaVu Sans")});
    // The hint lets the system choose a sans serif when none of the listed families is installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QFont font(TextStyle style, Digits digits)
{
    // Only Headline is bold; every other named style has normal weight.
    const QFont::Weight weight = style == TextStyle::Headline ? QFont::Bold : QFont::Normal;
    return font(pixelSize(style), weight, digits);
}

void applyApplicationFont()
{
    QGuiApplication::setFont(font(TextStyle::Body));
}

} // namespace harklog::style
