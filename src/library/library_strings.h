#pragma once

#include <QString>

// Fixed texts of the recordings library.
namespace harklog::strings::library {

inline const QString importFailedPrefix = QStringLiteral("取り込めませんでした：");
inline const QString captureFailedPrefix = QStringLiteral("会議の録音を保存できませんでした：");
inline const QString noSound = QStringLiteral("音が録れていませんでした");
// A captured meeting's first title: this, then its start.
inline const QString meetingTitlePrefix = QStringLiteral("会議 ");
// Shown once recordings left by a program that did not end were filed.
inline const QString recoveredNotice = QStringLiteral("前回、終了しなかった録音を取り込みました");
// The other side in a transcript when the recording has not exactly one attendee.
inline const QString otherSpeaker = QStringLiteral("相手");
// A recording's record could not be written (or the recording is gone).
inline const QString recordSaveFailed = QStringLiteral("記録を保存できませんでした");
inline const QString trashFailed = QStringLiteral("ゴミ箱に入れられませんでした");

// Reasons shown after one of the prefixes above.
inline const QString notRegularFile = QStringLiteral("通常のファイルではありません");
inline const QString fileMissing = QStringLiteral("ファイルが見つかりません");
inline const QString noPermission = QStringLiteral("ファイルにアクセスする権限がありません");
inline const QString diskFull = QStringLiteral("ディスクの空きが足りません");
inline const QString readOnly = QStringLiteral("書き込みできない場所です");
inline const QString copyFailed = QStringLiteral("ファイルをコピーできませんでした");
inline const QString readFailed = QStringLiteral("ファイルを読み込めませんでした");
inline const QString tooLarge = QStringLiteral("ファイルが大きすぎます");
inline const QString notUtf8 = QStringLiteral("UTF-8のテキストではありません");
inline const QString outsideRecordings = QStringLiteral("録音フォルダの外にあるファイルです");

// The Markdown export of one recording.
inline const QString exportSummaryHead = QStringLiteral("## まとめ（");
inline const QString exportSummaryTail = QStringLiteral("）");
inline const QString exportTranscriptHead = QStringLiteral("## 文字起こし");

} // namespace harklog::strings::library
