#pragma once

#include <QString>

// Every preferences key of the program with the value its readers assume when
// the key is absent. No reader writes a default back.
namespace harklog::prefs {

// The first-run setup has been finished.
inline const QString setupDone = QStringLiteral("setupDone");
inline constexpr bool setupDoneDefault = false;

// Keep pictures of the meeting screen as slides while recording.
inline const QString captureScreen = QStringLiteral("captureScreen");
inline constexpr bool captureScreenDefault = false;

// Summarise automatically after an automatic transcription.
inline const QString autoSummarize = QStringLiteral("autoSummarize");
inline constexpr bool autoSummarizeDefault = true;

// Summary engine: "auto", "claude" or "mac" (the local model).
inline const QString sumEngine = QStringLiteral("sumEngine");
inline const QString sumEngineDefault = QStringLiteral("auto");
inline const QString sumEngineAuto = QStringLiteral("auto");
inline const QString sumEngineClaude = QStringLiteral("claude");
inline const QString sumEngineLocal = QStringLiteral("mac");

// Name of the summary template in use.
inline const QString tpl = QStringLiteral("tpl");
inline const QString tplDefault = QStringLiteral("録音メモ");

// Speech engine: "apple" (the platform recogniser) or "whisper".
inline const QString sttMethod = QStringLiteral("sttMethod");
inline const QString sttMethodDefault = QStringLiteral("apple");
inline const QString sttMethodPlatform = QStringLiteral("apple");
inline const QString sttMethodWhisper = QStringLiteral("whisper");

// Also read the mail threads with the attendees when summarising through Claude.
inline const QString useMail = QStringLiteral("useMail");
inline constexpr bool useMailDefault = false;

// The ask sheet's history (JSON data) and a question to ask once when it opens.
inline const QString askHistory = QStringLiteral("askHistory");
inline const QString askPrefill = QStringLiteral("askPrefill");

// Where earlier settings kept the Slack webhook; read only as a fallback.
inline const QString slackWebhook = QStringLiteral("slackWebhook");

// Slack channel ids: the default one, and the one last chosen in the send sheet.
inline const QString slackChannel = QStringLiteral("slackChannel");
inline const QString slackLastChannel = QStringLiteral("slackLastChannel");

// The Notion database that receives pages.
inline const QString notionDatabase = QStringLiteral("notionDatabase");

// All automation rules as a JSON array.
inline const QString automationRules = QStringLiteral("automationRules");

// The last Slack channel listing and when it was written.
inline const QString slackChannelsCache = QStringLiteral("slackChannelsCache");
inline const QString slackChannelsAt = QStringLiteral("slackChannelsAt");

// The local model server (OpenAI-style API on loopback) and the model to use
// (empty: the first one listed).
inline const QString localModelURL = QStringLiteral("localModelURL");
inline const QString localModelURLDefault = QStringLiteral("http://127.0.0.1:11434/v1");
inline const QString localModelName = QStringLiteral("localModelName");

// The user's own addresses, separated by commas or blanks (see
// splitAddresses): iCalendar cannot say which attendee is the user.
inline const QString calendarOwnAddresses = QStringLiteral("calendarOwnAddresses");

} // namespace harklog::prefs
