#pragma once

#include <QString>

// Fixed texts of the companion MCP server. Tool results and descriptions go to
// a language model; they are fixed texts like the program's own.
namespace harklog::strings::mcp {

// Tool errors.
inline const QString noSuchRecording =
    QStringLiteral("その id の録音はありません。list_recordings か search_recordings で id を確かめてください。");
inline const QString needId = QStringLiteral("id（録音の id）を指定してください。");
inline const QString needQuery = QStringLiteral("query（探す言葉）を指定してください。");
inline const QString noTranscript = QStringLiteral("この録音にはまだ文字起こしがありません。");
inline const QString noSummary = QStringLiteral("この録音にはまだまとめがありません。");
inline const QString unreadableTranscript =
    QStringLiteral("この録音の文字起こしは読めませんでした（大きすぎるか、UTF-8 の文章ではありません）。");
inline const QString unreadableSummary =
    QStringLiteral("この録音のまとめは読めませんでした（大きすぎるか、UTF-8 の文章ではありません）。");
// %1: the default limit.
inline const QString needLimit = QStringLiteral("limit には 1 以上の整数を指定してください（省略すると %1）。");
inline const QString needOffset = QStringLiteral("offset には 0 以上の整数を指定してください（省略すると 0）。");
inline const QString answerTooLarge =
    QStringLiteral("答えが大きすぎます。limit を小さくして、offset で分けて読んでください。");
// Followed by the template names joined by "、" and listEnd.
inline const QString needTemplate = QStringLiteral("template には次のどれかを指定してください：");
// "この録音には「<name>」のまとめがありません。ある まとめ：<names>。"
inline const QString missingSummaryOpen = QStringLiteral("この録音には「");
inline const QString missingSummaryClose = QStringLiteral("」のまとめがありません。ある まとめ：");
inline const QString listSeparator = QStringLiteral("、");
inline const QString listEnd = QStringLiteral("。");

// Tool descriptions.
inline const QString listDescription =
    QStringLiteral("録音の一覧を新しい順に返す（id・題名・日時・長さ・参加者・タグ・フォルダ・あるまとめ）");
inline const QString searchDescription = QStringLiteral(
    "題名・参加者・タグ・メモ・文字起こし・まとめに言葉を含む録音を新しい順に探し、当たった箇所を添えて返す");
inline const QString summaryDescription = QStringLiteral(
    "録音のまとめを題名・日時とともに返す。長いまとめは一度に limit 文字まで返し、totalLength に全体の文字数、"
    "続きがあれば nextOffset を添える");
inline const QString transcriptDescription = QStringLiteral(
    "録音の文字起こしを題名・日時とともに返す。長い文字起こしは一度に limit 文字まで（行の切れ目で）返し、"
    "totalLength に全体の文字数、続きがあれば nextOffset を添える");
// %1: the default limit, %2: the largest.
inline const QString limitDescription =
    QStringLiteral("返す件数の上限（既定 %1、最大 %2。より大きい値は %2 として扱う）");
inline const QString offsetDescription =
    QStringLiteral("新しい方から飛ばす件数（既定 0）。続きは offset を増やして読む");
// %1: the default length, %2: the largest.
inline const QString textLimitDescription =
    QStringLiteral("一度に返す文字数の上限（既定 %1、最大 %2。より大きい値は %2 として扱う）");
inline const QString textOffsetDescription =
    QStringLiteral("読み始める位置（先頭からの文字数、既定 0）。続きは前の答えの nextOffset を渡して読む");
inline const QString templateDescription = QStringLiteral("まとめのテンプレート名。省略すると、ある中で最初のもの");
inline const QString queryDescription = QStringLiteral("探す言葉（大文字と小文字は区別しない）");
inline const QString idDescription = QStringLiteral("録音の id");

} // namespace harklog::strings::mcp
