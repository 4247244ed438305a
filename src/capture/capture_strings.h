#pragma once

#include <QString>

// Fixed texts of meeting capture.
namespace harklog::strings::capture {

// The recorder's messages; the description of the failure goes inside.
inline QString micFileFailed(const QString &description)
{
    return QStringLiteral("マイクの録音を始められませんでした：") + description;
}
inline QString micUnavailable(const QString &description)
{
    return QStringLiteral("マイクを使えませんでした：") + description;
}
inline QString systemAudioFailed(const QString &description)
{
    return QStringLiteral("相手の声（パソコンから出る音）を録れませんでした。サウンドの設定で出力先を確かめてください（")
           + description + QStringLiteral("）。マイクだけで録っています");
}
inline const QString screenNotPermitted =
    QStringLiteral("画面の資料を残すには、X11 のセッションで使ってください（今回は音だけ録っています）");

// Failures of the computer's own sound (error domain "tap"); `status` is the sound server's code.
inline QString tapCreateFailed(int status) { return QStringLiteral("タップを作れません（%1）").arg(status); }
inline QString aggregateFailed(int status) { return QStringLiteral("集約デバイスを作れません（%1）").arg(status); }
inline QString formatFailed(int status) { return QStringLiteral("音の形式を読めません（%1）").arg(status); }
inline QString procedureFailed(int status) { return QStringLiteral("録音の処理を作れません（%1）").arg(status); }
inline QString deviceStartFailed(int status) { return QStringLiteral("録音を始められません（%1）").arg(status); }
// The generic text of a "tap" error that carries only a code.
inline QString tapGeneric(int code) { return QStringLiteral("操作を完了できませんでした。（tapエラー%1）").arg(code); }

// Descriptions of microphone failures, by the step that failed.
inline QString soundServerUnavailable(int status) { return QStringLiteral("サウンドサーバーに接続できません（%1）").arg(status); }
inline QString noDefaultInput(int status) { return QStringLiteral("既定の入力装置がありません（%1）").arg(status); }
inline QString inputNotFound(int status) { return QStringLiteral("入力装置が見つかりません（%1）").arg(status); }

} // namespace harklog::strings::capture
