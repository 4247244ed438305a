#pragma once

#include <QString>

// Fixed texts of speech recognition, the speech model and the transcript.
namespace harklog::strings::speech {

// Engine choice and the platform recogniser
inline const QString japaneseUnsupported = QStringLiteral("このパソコンの文字起こしは日本語に対応していません");
// The same, in a build without whisper: how to get Japanese transcription.
inline const QString japaneseUnsupportedGetWhisper = QStringLiteral(
    "このパソコンの文字起こしは日本語に対応していません。whisper を入れると文字にできます（README の scripts/get-whisper）");
// Shown by the settings and the first-run setup in place of the whisper choice
// and its download, in a build without whisper.
inline const QString whisperHowTo =
    QStringLiteral("日本語を正確に文字にするには whisper が要ります（README の scripts/get-whisper で入ります）");
inline const QString installingAssets = QStringLiteral("日本語の文字起こしデータを入れています（初回だけ）");
// "文字にしています %d%%" filled with the percentage.
inline QString recognising(int percent)
{
    return QStringLiteral("文字にしています %1%").arg(percent);
}
inline const QString recogniserFailed = QStringLiteral("文字起こしを始められませんでした");

// Audio files
inline const QString audioOpenFailed = QStringLiteral("音声ファイルを開けませんでした");
inline const QString audioReadFailed = QStringLiteral("音声ファイルを読めませんでした");
inline const QString noConverter = QStringLiteral("音の形式を変えられません");
inline const QString audioTooLong = QStringLiteral("音声が長すぎて一度に文字にできません");

// whisper
inline const QString whisperNoModel = QStringLiteral("whisper のモデルが入っていません");
inline const QString whisperLoadFailed = QStringLiteral("whisper のモデルを読み込めませんでした");
inline QString whisperStopped(int rc)
{
    return QStringLiteral("whisper が止まりました（%1）").arg(rc);
}
inline const QString whisperInterrupted = QStringLiteral("文字起こしを途中で止めました");
inline const QString whisperUnavailable = QStringLiteral("このコンピュータでは whisper を使えません");
// One whisper runs at a time; the others wait for their turn.
inline const QString whisperWaiting = QStringLiteral("ほかの文字起こしが終わるのを待っています…");
// What the page shows while whisper transcribes a single file, for after a wait.
inline QString whisperRunning(const QString &modelLabel)
{
    return QStringLiteral("whisper（") + modelLabel + QStringLiteral("）で文字にしています。録音の長さの数分の1ほどかかります");
}

// Model download
inline QString downloadFailedStatus(int status)
{
    return QStringLiteral("ダウンロードに失敗しました（%1）").arg(status);
}
inline const QString downloadNotAModel = QStringLiteral("ダウンロードに失敗しました（モデルのファイルではありません）");
inline QString downloadFailed(const QString &description)
{
    return QStringLiteral("ダウンロードに失敗しました：") + description;
}
inline QString saveFailed(const QString &description)
{
    return QStringLiteral("モデルを保存できませんでした：") + description;
}
inline const QString fileNotWritten = QStringLiteral("ファイルに書き込めませんでした");
inline const QString fileNotReplaced = QStringLiteral("ファイルを置き換えられませんでした");

// Two-track transcript
inline const QString transcribingOther = QStringLiteral("相手の声を文字にしています");
inline const QString transcribingSelf = QStringLiteral("自分の声を文字にしています");
inline const QString selfLabel = QStringLiteral("自分");

} // namespace harklog::strings::speech
