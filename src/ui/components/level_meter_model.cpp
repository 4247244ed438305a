#include "level_meter_model.h"

#include "colors.h"

namespace harklog::meter {

bool barLit(float level, int index)
{
    // NaN compares false: a level that is not a number lights nothing.
    return level > static_cast<float>(index) / static_cast<float>(barCount);
}

QColor barColor(float level, int index, const QPalette &palette)
{
    QColor primary = palette.color(QPalette::Active, QPalette::WindowText);
    if (!barLit(level, index)) {
        primary.setAlphaF(0.1f);
        return primary;
    }
    if (index >= redFrom)
        return accentRed();
    primary.setAlphaF(0.75f);
    return primary;
}

} // namespace harklog::meter
