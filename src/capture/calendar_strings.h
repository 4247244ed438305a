#pragma once

#include <QString>

// Fixed texts of the calendar link's meeting notifications.
namespace harklog::strings::calendar {

inline const QString notificationTitle = QStringLiteral("会議が始まります");
inline const QString askSuffix = QStringLiteral("を録音しますか？");
inline const QString untitledMeeting = QStringLiteral("会議");
inline const QString recordAction = QStringLiteral("録音する");

} // namespace harklog::strings::calendar
