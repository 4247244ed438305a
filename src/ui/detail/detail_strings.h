#pragma once

#include <QString>

// Fixed texts of the recording page.
namespace harklog::strings::detail {

// Tab strip.
inline const QString tabSummary = QStringLiteral("まとめ");
inline const QString tabTranscript = QStringLiteral("文字起こし");
inline const QString tabMemo = QStringLiteral("メモ");
inline const QString tabSlidesPrefix = QStringLiteral("画面の資料 ");

// Status row.
inline const QString closeStatus = QStringLiteral("閉じる");
inline const QString copied = QStringLiteral("コピーしました");

// Trash dialog: "「title」をゴミ箱に入れますか？"
inline const QString trashQuestionOpen = QStringLiteral("「");
inline const QString trashQuestionClose = QStringLiteral("」をゴミ箱に入れますか？");
inline const QString trashMessage = QStringLiteral("ゴミ箱から戻せます。");
inline const QString trashButton = QStringLiteral("ゴミ箱に入れる");

// Header.
inline const QString titlePlaceholder = QStringLiteral("題名");
inline const QString onlineMeeting = QStringLiteral("オンライン会議");
inline const QString peopleSuffix = QStringLiteral("人");
inline const QString addTagPlaceholder = QStringLiteral("タグを足す");
inline const QString tagPrefix = QStringLiteral("#");
inline const QString noFolder = QStringLiteral("フォルダなし");
inline const QString newFolderItem = QStringLiteral("新しいフォルダ…");
inline const QString removeFromFolder = QStringLiteral("フォルダから外す");

// New-folder dialog.
inline const QString newFolderTitle = QStringLiteral("新しいフォルダ");
inline const QString newFolderPlaceholder = QStringLiteral("フォルダの名前");
inline const QString newFolderCreate = QStringLiteral("作る");
inline const QString newFolderCancel = QStringLiteral("やめる");

// Memo and slides tabs.
inline const QString memoHint = QStringLiteral("自分のメモ。まとめるときに一緒に渡し、文字起こしより優先して使います。");
inline const QString slideListen = QStringLiteral("このときの声を聞く");

} // namespace harklog::strings::detail
