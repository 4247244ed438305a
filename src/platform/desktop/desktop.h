#pragma once

#include <QString>
#include <QUrl>

// The desktop session: needs a QGuiApplication.
namespace harklog::desktop {

// Hands `url` to the user's application for its scheme (browser, mail
// program, ...) through the desktop's opener (xdg-open, or the portal inside
// a sandbox). False when nothing could be started; what the application does
// with it is not known.
bool openUrl(const QUrl &url);

// Puts plain text on the clipboard.
void copyText(const QString &text);

// Shows `filePath` selected in the user's file manager
// (org.freedesktop.FileManager1 on the session bus); where no file manager
// answers, the folder that holds it opens instead. Returns at once.
void revealInFileManager(const QString &filePath);

// Opens the desktop's sound settings, where the default output and its
// monitor (the other side's voice) are chosen: the first sound panel found
// (the running desktop's own first, then PulseAudio's mixer). False when
// none could be started.
bool openSoundSettings();

} // namespace harklog::desktop
