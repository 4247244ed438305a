#pragma once

#include <QString>

class QWindow;

namespace harklog::desktop {

// Asks the desktop to bring `window` to the front for a user's action
// elsewhere (a click on a notification), with the token the desktop handed
// out for it. Without the token, a desktop that prevents focus stealing may
// only mark the window. Wayland: the token goes where Qt presents it
// (XDG_ACTIVATION_TOKEN). X11: the token names the window (_NET_STARTUP_ID)
// and its time, the time of the click, goes with the activation request.
// Call before and after Qt's own raise and activation.
void setActivationToken(QWindow *window, const QString &token);
void requestActivation(QWindow *window, const QString &token);

// The X server time a startup token carries ("…_TIME<n>"); 0 for none.
quint32 tokenTime(const QString &token);

} // namespace harklog::desktop
