#pragma once

#include <QDateTime>
#include <QString>

namespace harklog::timeutil {

// Dates on disk are seconds since 2001-01-01 00:00:00 UTC (the reference date).
inline constexpr qint64 referenceDateUnixSeconds = 978307200;

double toReferenceSeconds(const QDateTime &when);
QDateTime fromReferenceSeconds(double seconds);

enum class DateStyle { None, Short, Medium, Long, Full };

// Date and time in the "ja_JP" locale through ICU, in the local time zone.
QString formatJapanese(const QDateTime &when, DateStyle date, DateStyle time);
// Date from an ICU skeleton ("MMMMdEEEE", "Hm", ...) laid out the way ja_JP orders it.
QString formatJapaneseSkeleton(const QDateTime &when, const QString &skeleton);

} // namespace harklog::timeutil
