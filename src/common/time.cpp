/*
 * Converts between QDateTime and the on-disk seconds counted from the reference date. It also
 * formats dates in the ja_JP locale through ICU, passing text between QString and
 * icu::UnicodeString, which both hold UTF-16.
 */
#include "time.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace harklog::timeutil {

double toReferenceSeconds(const QDateTime &when)
{
    // Fractions keep the milliseconds: 978307201500 ms since the epoch gives 978307201.5 -
    // 978307200 = 1.5.
    return double(when.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateUnixSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Milliseconds are what QDateTime keeps; round to the nearest one.
    // Only a hand-edited file holds a date beyond ±3 million years; it is held
    // there instead of overflowing the conversion to whole milliseconds.
    const double limit = 1e14;
    // NaN and the infinities map to 0, which is the reference date itself.
    const double s = std::isfinite(seconds) ? std::clamp(seconds, -limit, limit) : 0.0;
    const double ms = std::round((s + double(referenceDateUnixSeconds)) * 1000.0);
    // UTC: cheap to make and compare; shown in local time by whoever shows it.
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

static QString fromIcu(const icu::UnicodeString &s)
{
    // The QString constructor copies the buffer, so the ICU string may go away afterwards.
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

static icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

static icu::DateFormat::EStyle icuStyle(DateStyle s)
{
    switch (s) {
    case DateStyle::None: return icu::DateFormat::kNone;
    case DateStyle::Short: return icu::DateFormat::kShort;
    case DateStyle::Medium: return icu::DateFormat::kMedium;
    case DateStyle::Long: return icu::DateFormat::kLong;
    case DateStyle::Full: return icu::DateFormat::kFull;
    }
    // Reached only for a value outside the enum's listed ones.
    return icu::DateFormat::kNone;
}

static UDate icuDate(const QDateTime &when)
{
    // UDate counts milliseconds since the Unix epoch as a double, the same instant QDateTime
    // gives.
    return UDate(when.toMSecsSinceEpoch());
}

QString formatJapanese(const QDateTime &when, DateStyle date, DateStyle time)
{
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), icu::Locale("ja_JP")));
    // When the formatter cannot be made, the result is an empty string, not an error.
    if (!fmt)
        return {};
    icu::UnicodeString out;
    fmt->format(icuDate(when), out);
    return fromIcu(out);
}

QString formatJapaneseSkeleton(const QDateTime &when, const QString &skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("ja_JP");
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
    // Each ICU step sets status. Any failure returns an empty string before the generator or the
    // pattern is used.
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = gen->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status))
        return {};
    icu::SimpleDateFormat fmt(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    fmt.format(icuDate(when), out);
    return fromIcu(out);
}

} // namespace harklog::timeutil
