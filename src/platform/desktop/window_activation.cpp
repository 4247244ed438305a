#include "window_activation.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>

#include <xcb/xcb.h>

namespace harklog::desktop {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return a;
}

} // namespace

quint32 tokenTime(const QString &token)
{
    static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
    const QRegularExpressionMatch m = time.match(token);
    bool ok = false;
    const quint32 t = m.hasMatch() ? m.captured(1).toUInt(&ok) : 0;
    return ok ? t : 0;
}

void setActivationToken(QWindow *window, const QString &token)
{
    if (token.isEmpty() || !window)
        return;
    // Qt's Wayland client presents this token when it next asks to activate.
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const QByteArray id = token.toUtf8();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom(c, "_NET_STARTUP_ID"),
                        atom(c, "UTF8_STRING"), 8, uint32_t(id.size()), id.constData());
    xcb_flush(c);
}

void requestActivation(QWindow *window, const QString &token)
{
    xcb_connection_t *c = x11Connection();
    const quint32 time = tokenTime(token);
    if (!c || !window || time == 0)
        return; // Qt's own request is all there is
    // The window manager weighs an activation by the time of the user's
    // action: the click on the notification, not this program's last event.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_NONE;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace harklog::desktop
