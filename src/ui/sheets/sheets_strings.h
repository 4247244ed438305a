/*
 * Fixed Japanese texts for the Slack and automation confirmations, the ask sheet and the first-run
 * setup, kept apart from the code that shows them. Each is an inline const QString, so every file
 * that includes this header shares one definition built once at start-up. Some entries are pieces
 * meant to be joined with runtime text (an opening and closing quote around a name, a separator
 * between labels, prefixes ending in a full-width colon), and one carries a "%1" placeholder.
 */
#pragma once

#include <QString>

// Fixed texts of the sheets: the Slack and automation confirmations, the ask
// sheet and the first-run setup.
namespace harklog::strings::sheets {

// Slack confirmation.
inline const QString slackTitle = QStringLiteral("Slackに送る");
inline const QString slackDestination = QStringLiteral("送り先");
inline const QString slackWebhookEntry = QStringLiteral("設定の Webhook");
inline const QString slackReload = QStringLiteral("読み直す");
// Ends in a full-width colon, so the destination name is appended straight after it with no space.
inline const QString slackDestinationPrefix = QStringLiteral("送り先：");
inline const QString slackCancel = QStringLiteral("やめる");
inline const QString sending = QStringLiteral("送っています…");
inline const QString slackSend = QStringLiteral("この内容で送る");

// Automation confirmation.
inline const QString automationTitle = QStringLiteral("自動化：まとめを送りますか？");
// Opening corner quote. The lead is built as open + the recording's name + automationLeadClose,
// and the close text carries the rest of the sentence.
inline const QString automationLeadOpen = QStringLiteral("「");
inline const QString automationLeadClose = QStringLiteral("」が次のルールに当てはまりました。送るものにチェックを入れてください。");
inline const QString automationDestinations = QStringLiteral("送り先：");
// The Japanese enumeration comma, placed between labels when several are joined into one line.
inline const QString automationLabelSeparator = QStringLiteral("、");
inline const QString automationCancel = QStringLiteral("送らない");
inline const QString automationSend = QStringLiteral("チェックしたものを送る");
// Shown when the user sends nothing, as opposed to automationCancel, which is the button text.
inline const QString automationNothingSent = QStringLiteral("送りませんでした");

// Ask sheet.
inline const QString askTitle = QStringLiteral("録音に質問する");
inline const QString askExamples =
    QStringLiteral("例：先月の展示会の話で決まったことは？／〇〇さんに頼まれていることは？／見積の話をしたのはいつ？");
inline const QString askPlaceholder = QStringLiteral("質問");
inline const QString askButton = QStringLiteral("聞く");
inline const QString askBusyButton = QStringLiteral("探しています…");
// "%1" is the platform's name of the send keys ("Ctrl+Return").
inline const QString askHint = QStringLiteral("%1 で聞きます（日本語の変換の確定で送らないように）");
inline const QString askBusy = QStringLiteral("Claude が録音を探して読んでいます");
inline const QString askHistoryHeading = QStringLiteral("これまでの質問");
inline const QString askClose = QStringLiteral("閉じる");

// First-run setup.
inline const QString setupTitle = QStringLiteral("はじめの設定");
inline const QString setupLead = QStringLiteral("録音はこのパソコンの中だけで文字にし、まとめます。使う前に、次の許可をしてください。");
inline const QString setupRequired = QStringLiteral("必要");
inline const QString setupOptional = QStringLiteral("任意");
inline const QString setupDone = QStringLiteral("済み");
inline const QString setupAllow = QStringLiteral("許可する");
inline const QString setupOpenSettings = QStringLiteral("設定を開く");
inline const QString setupInstall = QStringLiteral("入れる");
inline const QString setupMicTitle = QStringLiteral("マイク");
inline const QString setupMicText = QStringLiteral("自分の声を録ります");
inline const QString setupOtherTitle = QStringLiteral("相手の声（このパソコンから出る音）");
inline const QString setupOtherText = QStringLiteral("オンライン会議の相手の声を録ります。既定の出力から出る音を録ります");
inline const QString setupCalendarTitle = QStringLiteral("カレンダー");
inline const QString setupCalendarText = QStringLiteral("会議の名前と参加者を録音に付け、会議の前に知らせます");
// The calendar row's "許可する": which calendar to read.
inline const QString setupCalendarFile = QStringLiteral("カレンダーのファイル（.ics）を選ぶ…");
inline const QString setupCalendarFolder = QStringLiteral("カレンダーのファイルが入ったフォルダを選ぶ…");
inline const QString setupCalendarChooser = QStringLiteral("カレンダーを選ぶ");
inline const QString setupCalendarFilter = QStringLiteral("カレンダー (*.ics)");
inline const QString setupScreenTitle = QStringLiteral("画面の資料");
inline const QString setupScreenText = QStringLiteral("会議で共有されたスライドを残して、まとめに使います");
inline const QString setupWhisperTitle = QStringLiteral("whisper（正確な文字起こし）");
inline const QString setupWhisperText = QStringLiteral("聞き違いが少なく、句読点も付きます。約1.6GBをダウンロードします");
inline const QString setupClaudeFound = QStringLiteral("Claude Code が見つかりました。まとめを Claude で作れます。");
// Names the menu entry by its words inside corner quotes, so renaming that entry means changing
// this text too.
inline const QString setupLater = QStringLiteral("あとから、メニューの「はじめの設定…」で開けます");
// The setup sheet's default button and its only way out, so Return anywhere on the sheet presses
// it.
inline const QString setupStart = QStringLiteral("始める");

} // namespace harklog::strings::sheets
