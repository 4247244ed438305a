#pragma once

#include <QString>

// Fixed texts of the recording list and the sidebar.
namespace harklog::strings::sidebar {

inline const QString today = QStringLiteral("今日");
inline const QString yesterday = QStringLiteral("昨日");
inline const QString lastSevenDays = QStringLiteral("この7日");
inline QString month(int month) { return QString::number(month) + QStringLiteral("月"); }
inline QString yearMonth(int year, int month)
{
    return QString::number(year) + QStringLiteral("年") + QString::number(month) + QStringLiteral("月");
}

inline const QString untitled = QStringLiteral("無題の録音");
inline const QString subtitleSeparator = QStringLiteral(" · ");

inline const QString searchPrompt = QStringLiteral("題名・タグ・中身で探す");
inline const QString allRecordings = QStringLiteral("すべての録音");
inline const QString startRecording = QStringLiteral("録音を始める");
// "止める" and two spaces, then the running clock.
inline QString stopWithClock(const QString &clock) { return QStringLiteral("止める  ") + clock; }
// The shortcut goes inside the parentheses in the desktop's own key names.
inline QString recordHelp(const QString &shortcut)
{
    return QStringLiteral("会議・通話を録る。自分の声と、相手の声（このパソコンから出る音）を別々に録ります（") + shortcut
           + QStringLiteral("）");
}
inline const QString importLabel = QStringLiteral("取り込む");
inline QString importHelp(const QString &shortcut)
{
    return QStringLiteral("音声ファイルを取り込む（") + shortcut + QStringLiteral("）");
}
inline const QString folderPickerName = QStringLiteral("フォルダで絞り込む");
inline const QString noResultsTitle = QStringLiteral("見つかりませんでした");
inline QString noResultsDescription(const QString &query)
{
    return QStringLiteral("「") + query + QStringLiteral("」に合う録音はありません");
}

} // namespace harklog::strings::sidebar
