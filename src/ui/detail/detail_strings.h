/*
 * Holds the fixed texts of the recording page and its flows as inline QString constants, plus a
 * few helpers that build status lines carrying a count of seconds. Being inline, each constant is
 * one shared object across every file that includes the header. Texts split into Open and Close
 * pieces, or ending in a space, are only halves: callers put a title, file name, shortcut or
 * number between or after them. The seconds helpers all go through wholeSeconds, so every status
 * line rounds the same way.
 */
#pragma once

#include <QString>

#include <cstdio>

// Fixed texts of the recording page and its flows: transcription,
// summaries, tagging, automation and sharing.
namespace harklog::strings::detail {

// Tab strip.
inline const QString tabSummary = QStringLiteral("まとめ");
inline const QString tabTranscript = QStringLiteral("文字起こし");
inline const QString tabMemo = QStringLiteral("メモ");
// Ends with a space, so the number the caller appends to make a tab title stands apart from the
// word.
inline const QString tabSlidesPrefix = QStringLiteral("画面の資料 ");

// Status row.
inline const QString closeStatus = QStringLiteral("閉じる");
inline const QString copied = QStringLiteral("コピーしました");

// Trash dialog: "「title」をゴミ箱に入れますか？"
inline const QString trashQuestionOpen = QStringLiteral("「");
// The stored title goes between trashQuestionOpen and this piece; neither carries spaces, so the
// title sits directly inside the brackets.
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

// --- Flows

// Transcription.
inline const QString transcribing = QStringLiteral("文字にしています");
// These two are the engine names handed to transcribed(), which puts one before the seconds count.
inline const QString engineWhisper = QStringLiteral("whisper");
inline const QString enginePlatform = QStringLiteral("標準");
// Like the other Prefix texts, ends with a full-width colon, so the reason is appended with no
// separator.
inline const QString transcribeFailedPrefix = QStringLiteral("文字にできませんでした：");
// Followed by why "transcript.txt" could not be read; the file is kept.
inline const QString transcriptUnreadablePrefix = QStringLiteral("文字起こしを読めません：");
// A content flow asked for while another runs for the same recording.
inline const QString flowRefused = QStringLiteral("ほかの処理が終わってからもう一度お試しください");

// Summaries.
inline const QString claudeSummarizing = QStringLiteral("Claudeでまとめています（30秒ほど）");
inline const QString claudeSummarizingWithMail = QStringLiteral("参加者とのメールも読んで、Claudeでまとめています");
inline const QString summarizeFailedPrefix = QStringLiteral("まとめられませんでした：");
// The second half of the sentence is copiedPromptClose; whatever goes between the two pieces is
// supplied by the caller.
inline const QString copiedPromptOpen = QStringLiteral("指示と文字起こしをコピーしました。");
inline const QString copiedPromptClose = QStringLiteral("に貼り付けて送ってください");

// Tagging.
inline const QString tagsFailed = QStringLiteral("タグを付けられませんでした（このパソコンのAIが使えない）");

// Sharing.
inline const QString gmailDrafting = QStringLiteral("Gmailに下書きを作っています（送りません）");
inline const QString gmailDraftedPrefix = QStringLiteral("Gmailの下書きに保存しました：");
inline const QString exportedPrefix = QStringLiteral("書き出しました：");
inline const QString exportFailedPrefix = QStringLiteral("書き出せませんでした：");
// "「notes.md」はすでにあります。置き換えますか？"
inline const QString replaceQuestionOpen = QStringLiteral("「");
inline const QString replaceQuestionClose = QStringLiteral("」はすでにあります。置き換えますか？");
inline const QString replaceButton = QStringLiteral("置き換える");

// Transcript tab.
inline const QString seekHint = QStringLiteral("時刻を押すと、そこから聞けます");
inline const QString copy = QStringLiteral("コピー");
inline const QString transcribeMenuFirst = QStringLiteral("文字にする");
inline const QString transcribeMenuAgain = QStringLiteral("文字にし直す");
inline const QString transcribePlatform = QStringLiteral("標準で（速い）");
inline const QString transcribeWhisper = QStringLiteral("whisperで（正確・時間がかかる）");
inline const QString installWhisper = QStringLiteral("whisper を入れる（約1.6GB）");
// Ends with a space so that whatever the caller appends does not run into the word.
inline const QString installingWhisper = QStringLiteral("whisper を入れています ");
inline const QString cancelDownload = QStringLiteral("やめる");
inline const QString notTranscribedTitle = QStringLiteral("まだ文字にしていません");
inline const QString transcribeLocallyMessage = QStringLiteral("録音はこのパソコンの中だけで文字にします。");
inline const QString transcribeButton = QStringLiteral("文字にする");

// Summary tab.
inline const QString chooseTemplateHelp = QStringLiteral("まとめ方を選ぶ");
inline const QString alreadyMade = QStringLiteral("（作成済み）");
inline const QString copySummaryHelp = QStringLiteral("まとめをコピー");
inline const QString summarizeAgain = QStringLiteral("まとめ直す");
inline const QString summarizeWithClaude = QStringLiteral("Claudeでまとめる");
inline const QString summarizeLocally = QStringLiteral("このパソコンでまとめる");
inline const QString readMailToggle = QStringLiteral("参加者とのメールも読む（Gmail）");
inline const QString ownAISection = QStringLiteral("自分のAIでまとめる（コピーして開く）");
inline const QString ownAIRow = QStringLiteral("自分のAIで：");
inline const QString notSummarizedTitle = QStringLiteral("まだまとめていません");
inline const QString summarizeAfterTranscript = QStringLiteral("終わったら、そのまままとめます。");
inline const QString transcribeFromTab = QStringLiteral("文字起こしのタブから文字にできます。");

// Toolbar and its menus.
inline const QString askButton = QStringLiteral("録音に質問");
// Followed by the shortcut's name and "）".
inline const QString askHelpOpen = QStringLiteral("全部の録音について Claude に質問する（");
// Closes the bracket that askHelpOpen opens; the toolbar puts the native text of Ctrl+K between
// them.
inline const QString askHelpClose = QStringLiteral("）");
inline const QString shareMenu = QStringLiteral("共有");
inline const QString shareHelp = QStringLiteral("送る・書き出す");
inline const QString moreMenu = QStringLiteral("その他");
inline const QString sendToSlack = QStringLiteral("Slackに送る…");
inline const QString thankYouMenu = QStringLiteral("お礼メールの下書き");
inline const QString gmailDraft = QStringLiteral("Gmailに下書きを作る（送らない）");
inline const QString openInMailApp = QStringLiteral("メールアプリで開く");
inline const QString ownAIOpenSection = QStringLiteral("自分のAIで開く（コピーして開く）");
inline const QString copySummary = QStringLiteral("まとめをコピー");
inline const QString copyTranscript = QStringLiteral("文字起こしをコピー");
inline const QString exportMarkdown = QStringLiteral("Markdownで書き出す…");
inline const QString revealInFolder = QStringLiteral("フォルダで表示");
inline const QString tagWithAI = QStringLiteral("AIでタグを付ける");
inline const QString moveToTrash = QStringLiteral("ゴミ箱に入れる…");

// "「議事録」の形でまとめます。"
inline QString summarizeAfter(const QString &templateName)
{
    // The template name goes inside full-width brackets; an empty name leaves only the brackets
    // and the rest of the sentence.
    return QStringLiteral("「") + templateName + QStringLiteral("」の形でまとめます。");
}

// Whole seconds as the C library rounds them (half to even): 12.5 gives 12.
inline QString wholeSeconds(double seconds)
{
    // A plain integer or "inf"/"nan" fits easily; for a huge value such as 1e300, "%.0f" would
    // need more than 63 characters, and snprintf then cuts the text to fit the buffer. The output
    // is only digits, a sign or letters, so the Latin-1 conversion loses nothing.
    char buffer[64];
    // "%.0f" prints no decimal point and rounds by the C library's current mode (half to even by
    // default): 12.5 gives "12", 13.5 gives "14", -0.4 gives "-0".
    std::snprintf(buffer, sizeof buffer, "%.0f", seconds);
    return QString::fromLatin1(buffer);
}

// "文字にしました（標準・12秒）"
inline QString transcribed(const QString &engine, double seconds)
{
    // For example, transcribed(enginePlatform, 11.6) rounds 11.6 to "12" and puts the engine name
    // and the count, joined by a middle dot, inside full-width brackets.
    return QStringLiteral("文字にしました（") + engine + QStringLiteral("・") + wholeSeconds(seconds) +
           QStringLiteral("秒）");
}

// "Claudeでまとめました（12秒）"
inline QString claudeSummarized(double seconds)
{
    // claudeSummarized(29.5) gives "30" inside the brackets, and claudeSummarized(30.5) also gives
    // "30", because halves round to even.
    return QStringLiteral("Claudeでまとめました（") + wholeSeconds(seconds) + QStringLiteral("秒）");
}

// "まとめました（12秒）"
inline QString summarized(double seconds)
{
    // Same as claudeSummarized but without the engine's name.
    return QStringLiteral("まとめました（") + wholeSeconds(seconds) + QStringLiteral("秒）");
}

} // namespace harklog::strings::detail
