/*
 * Fixed user-facing texts of the settings window and its rule editor, grouped by the tab that
 * shows them. Each is an inline const QString, so every file that includes this header shares one
 * definition instead of getting its own copy. The views pass them to labels, pickers, tab titles
 * and captions that show them as plain text.
 */
#pragma once

#include <QString>

// Fixed texts of the settings window and its rule editor.
namespace harklog::strings::settings {

// SettingsWindow's constructor sets this as the window title.
inline const QString windowTitle = QStringLiteral("設定");

// Tabs, in order.
inline const QString tabGeneral = QStringLiteral("一般");
// SettingsWindow::build passes the tab titles to addTab in this order. Because it restores the
// shown tab by its index, the order has to stay the same across rebuilds.
inline const QString tabSlackClaude = QStringLiteral("Slack・Claude");
inline const QString tabNotion = QStringLiteral("Notion");
inline const QString tabAutomation = QStringLiteral("自動化");

// General tab.
inline const QString sectionSummary = QStringLiteral("まとめ");
// The checkbox text for the summary switch; sumEngine and tpl label the rows of the two summary
// pickers.
inline const QString autoSummarize = QStringLiteral("文字にしたら、自動でまとめる");
inline const QString sumEngine = QStringLiteral("まとめに使うAI");
inline const QString sumEngineAuto = QStringLiteral("おまかせ（Claude があれば Claude）");
inline const QString sumEngineClaude = QStringLiteral("Claude（Claude Code）");
inline const QString sumEngineLocal = QStringLiteral("このパソコンの中のAI");
inline const QString tpl = QStringLiteral("いつものまとめ方");
inline const QString sectionTranscription = QStringLiteral("文字起こし");
inline const QString sttMethod = QStringLiteral("方法");
inline const QString sttPlatform = QStringLiteral("標準（速い）");
inline const QString sttWhisper = QStringLiteral("whisper（正確）");
// whisperMissing and whisperInstall sit in the download row, which is shown only when the build
// has whisper and no model is installed.
inline const QString whisperMissing = QStringLiteral("whisper は入っていません（約1.6GB）");
inline const QString whisperInstall = QStringLiteral("入れる");
inline const QString sectionMeeting = QStringLiteral("会議");
inline const QString captureScreen = QStringLiteral("会議の画面の資料も残す");
inline const QString ownAddresses = QStringLiteral("自分のメールアドレス");
// Shown under the address field in a 10-pixel secondary font and word-wrapped.
inline const QString ownAddressesHint = QStringLiteral("カレンダーの参加者から自分を外すのに使います");

// Slack・Claude tab.
inline const QString sectionSlack = QStringLiteral("Slack に議事録を送る");
// titledField puts these long titles on their own row above the field and also makes each one the
// field's accessible name.
inline const QString webhookField = QStringLiteral("Incoming Webhook の URL（https://hooks.slack.com/…）");
inline const QString channelField = QStringLiteral("既定のチャンネルID（Claude Code の Slack 連携で送る）");
// The captions go into plain-text labels, so every symbol shows as written. They wrap to the
// window's width.
inline const QString slackCaption = QStringLiteral(
    "送るときは毎回、送り先を選んで中身を確かめる画面が出ます。Webhook の URL は合言葉と同じなので人に見せないでください。");
inline const QString sectionClaude = QStringLiteral("Claude");
inline const QString claudeFound = QStringLiteral("Claude Code が見つかりました：");
inline const QString claudeMissing = QStringLiteral(
    "Claude Code（claude コマンド）が見つかりません。入れると、本人の契約の中で Claude にまとめ・質問・Gmail の下書きをさせられます。");

// Notion tab.
inline const QString sectionNotion = QStringLiteral("Notion のデータベースに議事録のページを作る");
// The Notion field starts with tokenUnsaved as its title. After that, NotionTab::refresh takes the
// title from the model's tokenTitle.
inline const QString tokenSaved = QStringLiteral("トークンは保存済み（変えるときだけ入れる）");
inline const QString tokenUnsaved = QStringLiteral("インテグレーションのトークン（secret_… / ntn_…）");
inline const QString saveToken = QStringLiteral("トークンを保存");
inline const QString databaseField = QStringLiteral("データベースID（データベースのURLの32文字）");
// Adjacent string literals join into one string when compiled, so this caption is a single text.
inline const QString notionCaption = QStringLiteral(
    "トークンはこのパソコンのパスワード保管庫にしまいます。Notion 側で、そのデータベースをインテグレーションに共有しておいてください。"
    "題名・日付・タグ（複数選択）の項目があれば自動で埋めます。");

// Automation tab (the rule editor).
inline const QString rulePaused = QStringLiteral("止めている");
inline const QString ruleHint = QStringLiteral("左の＋でルールを作ります");
inline const QString addRule = QStringLiteral("ルールを足す");
inline const QString removeRule = QStringLiteral("ルールを消す");
inline const QString ruleName = QStringLiteral("名前");
inline const QString ruleEnabled = QStringLiteral("このルールを使う");
inline const QString sectionConditions = QStringLiteral("条件（空の項目は見ない。全部空なら、すべての会議）");
inline const QString ruleFolder = QStringLiteral("フォルダが");
inline const QString ruleTag = QStringLiteral("タグに含む");
inline const QString ruleTitle = QStringLiteral("題名に含む");
inline const QString ruleDomain = QStringLiteral("参加者のメールのドメイン（例 example.co.jp）");
inline const QString sectionDestinations = QStringLiteral("まとめができたら送る先");
inline const QString ruleSlackWebhook = QStringLiteral("Slack（設定の Webhook）");
inline const QString ruleSlackChannel = QStringLiteral("Slack のチャンネルID（Claude Code の Slack 連携）");
inline const QString ruleWebhook = QStringLiteral("Webhook の URL（https://…、Zapier・Make など）");
inline const QString ruleNotion = QStringLiteral("Notion（設定のデータベース）");
inline const QString ruleConfirm = QStringLiteral("送る前に確かめる");

} // namespace harklog::strings::settings
