/*
 * Turns seconds into display text. NaN and infinities first become zero, and magnitudes are capped
 * at 1e15 so the whole-number conversions cannot overflow.
 */
#include "format.h"
#include "common_strings.h"

#include <cmath>

namespace harklog {

// Values beyond this only come from hand-edited files; they are shown capped
// rather than overflowing a whole-number conversion.
static constexpr double largestCount = 1e15;

static double finiteOrZero(double t)
{
    return std::isfinite(t) ? t : 0.0;
}

QString formatClock(double seconds)
{
    const double t = finiteOrZero(seconds);
    // Negative values show as 0:00 and fractions are dropped, so 59.9 gives "0:59" and 3725 gives
    // "1:02:05".
    const qint64 s = t < 0 ? 0 : qint64(std::floor(std::min(t, largestCount)));
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QString formatDurationJapanese(double seconds)
{
    const double t = std::clamp(finiteOrZero(seconds), -largestCount, largestCount);
    if (t < 60)
        return QString::number(qint64(std::trunc(t))) + strings::common::secondsUnit;
    // From one minute on, minutes are rounded rather than truncated: 90 s gives 2分, and 3570 s
    // rounds to 60 minutes and so prints 1時間0分.
    const qint64 m = qint64(std::round(t / 60));
    if (m < 60)
        return QString::number(m) + strings::common::minutesUnit;
    return QString::number(m / 60) + strings::common::hoursUnit + QString::number(m % 60) + strings::common::minutesUnit;
}

const QLocale &japaneseLocale()
{
    static const QLocale locale(QStringLiteral("ja_JP"));
    return locale;
}

} // namespace harklog
