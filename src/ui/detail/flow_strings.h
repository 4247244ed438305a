/*
 * Fixed Japanese status texts of the recording page's flows, kept as shared QString constants,
 * plus a few helpers. Those helpers build the finished lines from an engine label and a time in
 * seconds.
 */
#pragma once

#include <QString>

#include <cstdio>

// Fixed texts of the recording page's flows: transcription, summaries,
// tagging, automation and sharing.
namespace harklog::strings::detail {

// Transcription.
inline const QString transcribing = QStringLiteral("文字にしています");
// The opening and closing halves of one line; the caller puts the engine's label between them.
inline const QString whisperRunningOpen = QStringLiteral("whisper（");
inline const QString whisperRunningClose = QStringLiteral("）で文字にしています。録音の長さの数分の1ほどかかります");
inline const QString engineWhisper = QStringLiteral("whisper");
// An engine label for transcribed().
inline const QString enginePlatform = QStringLiteral("標準");
inline const QString transcribeFailedPrefix = QStringLiteral("文字にできませんでした：");

// Summaries.
inline const QString claudeSummarizing = QStringLiteral("Claudeでまとめています（30秒ほど）");
inline const QString claudeSummarizingWithMail = QStringLiteral("参加者とのメールも読んで、Claudeでまとめています");
inline const QString summarizeFailedPrefix = QStringLiteral("まとめられませんでした：");
// Also an opening and a closing half, with the caller's text between them.
inline const QString copiedPromptOpen = QStringLiteral("指示と文字起こしをコピーしました。");
inline const QString copiedPromptClose = QStringLiteral("に貼り付けて送ってください");

// Tagging.
inline const QString tagsFailed = QStringLiteral("タグを付けられませんでした（このパソコンのAIが使えない）");

// Sharing.
inline const QString gmailDrafting = QStringLiteral("Gmailに下書きを作っています（送りません）");
// The prefixes are followed by the caller's detail, such as a draft's subject, a path or an error.
inline const QString gmailDraftedPrefix = QStringLiteral("Gmailの下書きに保存しました：");
inline const QString exportedPrefix = QStringLiteral("書き出しました：");
inline const QString exportFailedPrefix = QStringLiteral("書き出せませんでした：");

// Whole seconds as the C library rounds them (half to even): 12.5 gives 12.
inline QString wholeSeconds(double seconds)
{
    char buffer[64];
    // "%.0f" prints no fractional digits, rounding as described above: 13.5 gives "14", 12.4 gives
    // "12", and -2.6 gives "-3".
    std::snprintf(buffer, sizeof buffer, "%.0f", seconds);
    // The output is only digits and perhaps a minus sign, so Latin-1 reads it as it stands.
    return QString::fromLatin1(buffer);
}

// "文字にしました（標準・12秒）"
inline QString transcribed(const QString &engine, double seconds)
{
    // transcribed(enginePlatform, 12.4) gives the text shown above, with the seconds rounded by
    // wholeSeconds().
    return QStringLiteral("文字にしました（") + engine + QStringLiteral("・") + wholeSeconds(seconds) +
           QStringLiteral("秒）");
}

// "Claudeでまとめました（12秒）"
inline QString claudeSummarized(double seconds)
{
    // A 30.5-second run shows as 30 seconds.
    return QStringLiteral("Claudeでまとめました（") + wholeSeconds(seconds) + QStringLiteral("秒）");
}

// "まとめました（12秒）"
inline QString summarized(double seconds)
{
    return QStringLiteral("まとめました（") + wholeSeconds(seconds) + QStringLiteral("秒）");
}

} // namespace harklog::strings::detail
