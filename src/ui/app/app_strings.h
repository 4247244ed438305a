/*
 * Fixed Japanese texts of the application, kept as inline constants shared across translation
 * units. They cover the menus and the quit alert, the reason given when logout is held back, the
 * empty detail column, the drop hints and the banners.
 */
#pragma once

#include <QString>

// Fixed texts of the application, its menus and the main window.
namespace harklog::strings::app {

inline const QString programName = QStringLiteral("HARKLOG");

// Menus.
inline const QString appMenu = QStringLiteral("HARKLOG");
// These become the texts of actions built in Application::buildMenus, which adds each one to the
// menu bar.
inline const QString settings = QStringLiteral("設定…");
inline const QString setup = QStringLiteral("はじめの設定…");
inline const QString connect = QStringLiteral("AIとつなぐ（MCP）…");
inline const QString quit = QStringLiteral("HARKLOGを終了");
inline const QString fileMenu = QStringLiteral("ファイル");
// One action carries this text in both the file and record menus, since two actions with one key
// would both stop working.
inline const QString toggleRecording = QStringLiteral("録音を始める／止める");
inline const QString importAudio = QStringLiteral("音声を取り込む…");
inline const QString recordMenu = QStringLiteral("録音");
inline const QString ask = QStringLiteral("録音に質問する…");
inline const QString soundSettings = QStringLiteral("相手の声を録る設定を開く…");

// The quit guard.
inline const QString quitAlertTitle = QStringLiteral("録音中です");
// The quit alert shows this as informative text under quitAlertTitle, which serves as both its
// window title and main text.
inline const QString quitAlertText = QStringLiteral("先に録音を止めてください。止めずに終了すると、この録音は残りません。");
// Labels of the alert's two buttons; keeping is also the default and escape button, so Esc or
// closing the alert keeps recording.
inline const QString keepRecording = QStringLiteral("録音を続ける");
inline const QString discardAndQuit = QStringLiteral("録音を捨てて終了");
// Why logging out is held back while recording.
inline const QString inhibitReason = QStringLiteral("録音中です");

// The detail column without a recording.
inline const QString chooseRecording = QStringLiteral("録音を選んでください");
inline const QString chooseRecordingHint = QStringLiteral("左の一覧から選ぶか、新しく録音します");
inline const QString welcomeTitle = QStringLiteral("HARKLOG へようこそ");
inline const QString welcomeText =
    QStringLiteral("会議や通話を録ると、このパソコンの中で文字にして、まとめまで作ります。\n音声はどこにも送りません。");
inline const QString startRecording = QStringLiteral("録音を始める");
inline const QString importFile = QStringLiteral("ファイルを取り込む");
inline const QString dropHint = QStringLiteral("音声・動画ファイルを、この窓にドラッグしても取り込めます");
inline const QString dropOverlay = QStringLiteral("ここに離すと取り込みます");
inline const QString importDialogTitle = QStringLiteral("音声を取り込む");
inline const QString importDialogFilter = QStringLiteral("音声ファイル");

// Banners.
inline const QString systemSilent = QStringLiteral(
    "相手の声（このパソコンから出る音）が録れていませんでした。会議の音が既定の出力から出ているか、サウンドの設定で確かめてください。");
inline const QString openSettings = QStringLiteral("設定を開く");
// No sound settings program to open.
inline const QString soundSettingsMissing = QStringLiteral(
    "サウンドの設定を開けませんでした。既定の出力と、そのモニターを、サウンドの設定で確かめてください");
inline const QString close = QStringLiteral("閉じる");
inline const QString screenNeedsX11 = QStringLiteral("画面の資料を残すには、X11 のセッションで使ってください");

} // namespace harklog::strings::app
