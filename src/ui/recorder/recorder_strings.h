/*
 * Shared QString constants for the panel's fixed Japanese labels, plus slides(), which places a
 * decimal count inside the full-width parentheses that end its sentence.
 */
#pragma once

#include <QString>

// Fixed texts of the recording panel.
namespace harklog::strings::recorder {

inline const QString recording = QStringLiteral("録音中");
inline const QString explanation =
    QStringLiteral("自分の声（マイク）と、相手の声（このパソコンから出る音）を別々に録っています");
inline QString slides(int count)
{
    // For a count of 12, the digits "12" go just before the closing parenthesis.
    return QStringLiteral("会議の画面の資料も残しています（") + QString::number(count) + QStringLiteral("枚）");
}
inline const QString stop = QStringLiteral("止めてまとめる");
inline const QString memo = QStringLiteral("メモ");
inline const QString memoHint = QStringLiteral("ここに書いたことは、まとめるときに文字起こしより優先して使います");

} // namespace harklog::strings::recorder
