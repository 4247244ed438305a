/*
 * Finds top-level windows on an X11 display, reads their placement, titles and classes, and
 * captures the screen or single windows as images. Each query opens its own xcb Connection;
 * windows() prefers the EWMH client list and falls back to walking the root's children. Screen
 * grabs are split into grabShot, which needs the Qt screen, and finishShot, which blacks out
 * rectangles and scales; grab() does both. WindowReader keeps one connection open and uses the
 * Composite extension: the first read() of a window only redirects it, and later reads copy its
 * pixmap.
 */
#include "screen_capture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <xcb/composite.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace harklog::x11 {

namespace {

// xcb replies are malloc-allocated; this owner frees them with std::free when it goes out of
// scope.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T *p)
{
    return Reply<T>(p, &std::free);
}

// A connection of our own, so that window lookups never touch Qt's event stream.
struct Connection {
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    // Filled by xcb_ewmh_init_atoms; it is only valid, and only wiped, when haveEwmh is true.
    xcb_ewmh_connection_t ewmh{};
    bool haveEwmh = false;

    Connection()
    {
        int screenNumber = 0;
        // A null display name makes xcb use $DISPLAY, and screenNumber receives the screen it
        // names.
        c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps the roots iterator to that screen; screen stays null if the setup lists fewer
        // screens.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.rem ? it.data : nullptr;
        xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(c, &ewmh);
        // Without EWMH atoms, titles fall back to WM_NAME and window lists to the raw window tree.
        haveEwmh = cookies && xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
    }
    ~Connection()
    {
        if (haveEwmh)
            xcb_ewmh_connection_wipe(&ewmh);
        if (c)
            xcb_disconnect(c);
    }
    // Every caller checks this before sending any request.
    bool ok() const { return c && !xcb_connection_has_error(c) && screen; }
};

// WM_CLASS is "instance\0class\0", set by other programs: read it within its
// length (the icccm helper runs strlen past a value that lacks its last NUL).
bool hasClass(Connection &x, xcb_window_t w, QString *instance, QString *klass)
{
    // Reads at most 256 32-bit units (1024 bytes) of a STRING-typed WM_CLASS; a property of
    // another type comes back with a different type and is rejected below.
    auto r = reply(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!r || r->type != XCB_ATOM_STRING || r->format != 8)
        return false;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(r.get())),
                           xcb_get_property_value_length(r.get()));
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part; value() gives an empty
    // string for a missing part, so a value without a NUL yields only an instance.
    const QList<QByteArray> parts = value.split('\0');
    if (instance)
        *instance = QString::fromLocal8Bit(parts.value(0));
    if (klass)
        *klass = QString::fromLocal8Bit(parts.value(1));
    // True whenever the property exists as 8-bit STRING, even if empty; callers that pass null
    // pointers use only this result.
    return true;
}

QString titleOf(Connection &x, xcb_window_t w)
{
    // _NET_WM_NAME is preferred; WM_NAME is the fallback, decoded as Latin-1 when typed STRING and
    // as UTF-8 otherwise.
    if (x.haveEwmh) {
        xcb_ewmh_get_utf8_strings_reply_t name;
        if (xcb_ewmh_get_wm_name_reply(&x.ewmh, xcb_ewmh_get_wm_name(&x.ewmh, w), &name, nullptr)) {
            QString t = QString::fromUtf8(name.strings, int(name.strings_len));
            // The wipe frees the memory the strings point into, so the QString copy is made first.
            xcb_ewmh_get_utf8_strings_reply_wipe(&name);
            return t;
        }
    }
    xcb_icccm_get_text_property_reply_t prop;
    if (xcb_icccm_get_wm_name_reply(x.c, xcb_icccm_get_wm_name(x.c, w), &prop, nullptr)) {
        QString t = prop.encoding == XCB_ATOM_STRING ? QString::fromLatin1(prop.name, int(prop.name_len))
                                                     : QString::fromUtf8(prop.name, int(prop.name_len));
        xcb_icccm_get_text_property_reply_wipe(&prop);
        return t;
    }
    return {};
}

// Position in root coordinates, size and whether the window is shown.
bool placement(Connection &x, xcb_window_t w, QRect *frame, bool *viewable)
{
    auto attrs = reply(xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, w), nullptr));
    auto geo = reply(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr));
    if (!attrs || !geo)
        return false;
    // Translating the window's origin to the root gives its screen position however deeply it is
    // nested in frames.
    auto pos = reply(xcb_translate_coordinates_reply(
        x.c, xcb_translate_coordinates(x.c, w, x.screen->root, 0, 0), nullptr));
    if (!pos)
        return false;
    *frame = QRect(pos->dst_x, pos->dst_y, geo->width, geo->height);
    *viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    return true;
}

std::optional<WindowInfo> describe(Connection &x, xcb_window_t w)
{
    WindowInfo info;
    info.id = w;
    bool viewable = false;
    // A window that vanished or cannot be queried is left out instead of being described with zero
    // geometry.
    if (!placement(x, w, &info.frame, &viewable))
        return std::nullopt;
    // The result is ignored: a window without WM_CLASS keeps an empty instance and class.
    hasClass(x, w, &info.instance, &info.windowClass);
    info.title = titleOf(x, w);
    const QRect root(0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels);
    // A mapped window moved wholly outside the root's extent is reported as not on screen.
    info.onScreen = viewable && root.intersects(info.frame);
    return info;
}

// The application object when it is a GUI one (the logic also runs without).
QGuiApplication *guiApp()
{
    // Null under a plain QCoreApplication or with no application, so the screen functions below
    // return empty results instead of touching QGuiApplication.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

} // namespace

bool screenCapturePermitted()
{
    // Wayland sessions are refused even when DISPLAY is also set.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    return guiApp() && QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen();
}

QList<WindowInfo> windows()
{
    QList<WindowInfo> list;
    Connection x;
    if (!x.ok())
        return list;
    if (x.haveEwmh) {
        xcb_ewmh_get_windows_reply_t clients;
        // Windows that cannot be described are skipped.
        if (xcb_ewmh_get_client_list_reply(&x.ewmh, xcb_ewmh_get_client_list(&x.ewmh, 0), &clients, nullptr)) {
            for (uint32_t i = 0; i < clients.windows_len; ++i) {
                if (auto info = describe(x, clients.windows[i]))
                    list.append(*info);
            }
            xcb_ewmh_get_windows_reply_wipe(&clients);
            // An empty result, whether from an empty list or from windows that all failed, falls
            // through to the tree walk instead of returning nothing.
            if (!list.isEmpty())
                return list;
        }
    }
    // No window manager list: the root's children, topmost first. A frame of a
    // manager without EWMH carries no class; its client is one level down.
    auto tree = reply(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.screen->root), nullptr));
    if (!tree)
        return list;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // query_tree lists children in stacking order from the bottom, which is why the loop runs
    // backwards.
    for (int i = n - 1; i >= 0; --i) {
        xcb_window_t w = children[i];
        // A child without WM_CLASS is treated as a frame: its first child that has a class
        // replaces it, and a frame with none is dropped. Only one level is searched.
        if (!hasClass(x, w, nullptr, nullptr)) {
            auto sub = reply(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, w), nullptr));
            if (!sub)
                continue;
            const xcb_window_t *kids = xcb_query_tree_children(sub.get());
            xcb_window_t client = XCB_WINDOW_NONE;
            for (int k = 0; k < xcb_query_tree_children_length(sub.get()); ++k) {
                if (hasClass(x, kids[k], nullptr, nullptr)) {
                    client = kids[k];
                    break;
                }
            }
            if (client == XCB_WINDOW_NONE)
                continue;
            w = client;
        }
        if (auto info = describe(x, w))
            list.append(*info);
    }
    return list;
}

// Ids that fail to answer or are not viewable are skipped, so the result can be shorter than ids
// and no longer matches it by index.
QList<QRect> windowFrames(const QList<quint32> &ids)
{
    QList<QRect> frames;
    Connection x;
    if (!x.ok())
        return frames;
    for (quint32 id : ids) {
        QRect frame;
        bool viewable = false;
        if (placement(x, id, &frame, &viewable) && viewable)
            frames.append(frame);
    }
    return frames;
}

QRect screenGeometry()
{
    QScreen *screen = guiApp() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return {};
    const QRect g = screen->geometry();
    const qreal dpr = screen->devicePixelRatio();
    // Converts Qt's logical geometry to device pixels; for example, 1920x1080 at ratio 1.5 becomes
    // 2880x1620.
    return QRect(QPoint(qRound(g.x() * dpr), qRound(g.y() * dpr)), QSize(qRound(g.width() * dpr), qRound(g.height() * dpr)));
}

qreal devicePixelRatio()
{
    QScreen *screen = guiApp() ? QGuiApplication::primaryScreen() : nullptr;
    // 1.0 when there is no GUI screen, so callers can divide by it.
    return screen ? screen->devicePixelRatio() : 1.0;
}

Shot grabShot(const QRect &area, const QList<QRect> &blackout, const QSize &size)
{
    Shot shot{QImage(), area, blackout, size};
    QScreen *screen = guiApp() ? QGuiApplication::primaryScreen() : nullptr;
    // The empty Shot still carries area, blackout and size; finishShot turns it into a null image.
    if (!screen || area.isEmpty() || size.isEmpty())
        return shot;
    // area is in device pixels and grabWindow wants logical ones; for example, x 300 at ratio 1.5
    // becomes 200. Rounding can move odd values by a pixel.
    const qreal dpr = screen->devicePixelRatio();
    // grabWindow takes device-independent coordinates.
    const QPixmap pixmap = screen->grabWindow(0, qRound(area.x() / dpr), qRound(area.y() / dpr),
                                              qRound(area.width() / dpr), qRound(area.height() / dpr));
    // A failed grab leaves the image null, which finishShot reports as an empty image.
    if (!pixmap.isNull())
        shot.image = pixmap.toImage(); // a pixmap is read on the GUI thread only
    return shot;
}

QImage finishShot(Shot shot)
{
    if (shot.image.isNull() || shot.area.isEmpty() || shot.size.isEmpty())
        return {};
    // Clearing shot.image afterwards drops the Shot's share of the grabbed pixels while the copy
    // is worked on.
    QImage image = shot.image.convertToFormat(QImage::Format_RGB32);
    shot.image = QImage();
    // Resetting the ratio makes the painter work in raw image pixels, matching the sx and sy
    // scaling.
    image.setDevicePixelRatio(1);
    if (!shot.blackout.isEmpty()) {
        QPainter p(&image);
        // Maps area pixels to image pixels; for example, a 600-wide area read as a 400-wide image
        // gives sx 0.667, so a blackout at x 300 is painted from x 200.
        const qreal sx = qreal(image.width()) / shot.area.width();
        const qreal sy = qreal(image.height()) / shot.area.height();
        for (const QRect &r : shot.blackout) {
            // Each blackout is clipped to the area and moved into its coordinates; one wholly
            // outside paints nothing.
            const QRect part = r.intersected(shot.area).translated(-shot.area.topLeft());
            if (!part.isEmpty())
                p.fillRect(QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy), Qt::black);
        }
    }
    if (image.size() != shot.size)
        image = image.scaled(shot.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage grab(const QRect &area, const QList<QRect> &blackout, const QSize &size)
{
    return finishShot(grabShot(area, blackout, size));
}

// Holds one connection for the reader's whole life, because redirections end with the connection
// that made them; redirected records the windows already redirected, so each one is redirected
// only once.
struct WindowReader::Impl {
    Connection x;
    bool composite = false;
    std::set<xcb_window_t> redirected;
};

WindowReader::WindowReader() : d(std::make_unique<Impl>())
{
    if (!d->x.ok())
        return;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(d->x.c, &xcb_composite_id);
    if (!ext || !ext->present)
        return;
    // Naming a window's pixmap needs version 0.2.
    auto version = reply(xcb_composite_query_version_reply(
        d->x.c, xcb_composite_query_version(d->x.c, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION),
        nullptr));
    // Accepts 0.2 or later; for example, 0.4 and 1.0 pass and 0.1 does not.
    d->composite = version && (version->major_version > 0 || version->minor_version >= 2);
}

// Closing the connection ends its redirections: the windows are drawn as before.
WindowReader::~WindowReader() = default;

bool WindowReader::hasComposite() const
{
    return d->composite;
}

QImage WindowReader::read(quint32 window, bool *soon)
{
    *soon = false;
    if (!d->composite)
        return {};
    xcb_connection_t *c = d->x.c;
    // On the first call for a window the code only redirects it and sets *soon; the image comes
    // from a later call.
    if (!d->redirected.count(window)) {
        // Automatic: the server still shows the window as before. Another
        // client (a compositing manager) may hold it too; that is no error.
        auto error = reply(xcb_request_check(
            c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
        // A failed redirect is not recorded, so the next read tries again.
        if (error)
            return {};
        d->redirected.insert(window);
        // The new pixmap starts as a copy of the screen there, other windows
        // included, until the window's program has painted it.
        *soon = true;
        return {};
    }
    auto geo = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    auto attrs = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // An unmapped or zero-sized window gives no image, but its redirection stays recorded.
    if (!geo || !attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE || geo->width == 0 || geo->height == 0)
        return {};
    // Each read names the window's current pixmap under a fresh id and frees it straight after the
    // read.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (auto error = reply(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap))))
        return {};
    // Reads all planes (~0u) of the whole pixmap in Z format, one packed value per pixel.
    auto image = reply(xcb_get_image_reply(c,
                                           xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, geo->width,
                                                         geo->height, ~0u),
                                           nullptr));
    xcb_free_pixmap(c, pixmap);
    // The free is only queued; the flush sends it, because no later reply pushes it out.
    xcb_flush(c);
    if (!image)
        return {};
    // 24 and 32 bit deep windows come as 32-bit pixels in the server's byte
    // order; anything else is not read.
    const xcb_setup_t *setup = xcb_get_setup(c);
    int bitsPerPixel = 0;
    // The server's pixmap formats give the bits per pixel for the image's depth.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == image->depth)
            bitsPerPixel = it.data->bits_per_pixel;
    const qsizetype stride = qsizetype(geo->width) * 4;
    // The data must hold at least width times 4 times height bytes; for example, a 100x50 window
    // needs 20000.
    if (bitsPerPixel != 32 || (image->depth != 24 && image->depth != 32)
        || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
        || xcb_get_image_data_length(image.get()) < stride * geo->height)
        return {};
    // The QImage only wraps the reply's bytes; copy() takes them before the reply is freed on
    // return.
    return QImage(xcb_get_image_data(image.get()), geo->width, geo->height, stride, QImage::Format_RGB32).copy();
}

bool isCovered(quint32 window)
{
    Connection x;
    if (!x.ok())
        return false;
    QRect frame;
    bool viewable = false;
    if (!placement(x, window, &frame, &viewable) || !viewable)
        return false;
    // The window's own top level (its frame, under a window manager).
    xcb_window_t top = window;
    // Climbs parents up to the child of the root, the top level whose place in the stacking order
    // counts.
    for (;;) {
        auto tree = reply(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, top), nullptr));
        if (!tree)
            return false;
        // A parent of XCB_WINDOW_NONE means the walk has reached the root itself.
        if (tree->parent == x.screen->root || tree->parent == XCB_WINDOW_NONE)
            break;
        top = tree->parent;
    }
    // The root's children from the bottom up: whatever comes after ours is above it.
    auto tree = reply(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.screen->root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    bool above = false;
    // In bottom-up order every sibling after ours is above it; only those that are viewable and
    // overlap count.
    for (int i = 0; i < n; ++i) {
        if (children[i] == top) {
            above = true;
            continue;
        }
        if (!above)
            continue;
        QRect other;
        bool shown = false;
        // Overlap is tested against the window's own rectangle, not its frame's, so a sibling over
        // the title bar alone does not count.
        if (placement(x, children[i], &other, &shown) && shown && other.intersects(frame))
            return true;
    }
    // Also false when the top level is not among the root's children.
    return false;
}

} // namespace harklog::x11
