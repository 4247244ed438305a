#pragma once

#include <QLocale>
#include <QString>

namespace harklog {

// A position or length as a clock: "m:ss", from one hour on "h:mm:ss".
QString formatClock(double seconds);
// A length in Japanese words: "59秒", "2分", "1時間30分".
QString formatDurationJapanese(double seconds);
// The locale of every date shown.
const QLocale &japaneseLocale();

} // namespace harklog
