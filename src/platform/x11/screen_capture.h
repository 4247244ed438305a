#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace harklog::x11 {

// One top-level window as the window manager lists it.
struct WindowInfo {
    quint32 id = 0;
    QString instance;    // WM_CLASS instance name
    QString windowClass; // WM_CLASS class name
    QString title;       // _NET_WM_NAME, else WM_NAME
    QRect frame;         // in screen pixels
    bool onScreen = false;
};

// True when pictures of the screen can be taken: an X11 session and Qt on its
// xcb platform. Wayland sessions (where other programs' windows cannot be read)
// count as not permitted.
bool screenCapturePermitted();

// The top-level windows in the window manager's list (_NET_CLIENT_LIST), or,
// without a window manager that keeps one, the children of the root window.
QList<WindowInfo> windows();

// Where the windows `ids` are on screen, for those that are shown.
QList<QRect> windowFrames(const QList<quint32> &ids);

// A picture as taken from the screen, before blacking out and scaling.
struct Shot {
    QImage image;            // the pixels of `area`; null when none could be taken
    QRect area;              // screen coordinates
    QList<QRect> blackout;   // screen areas to paint black
    QSize size;              // the size the picture ends up at
    bool soon = false;       // no picture yet, but one shortly: look again soon
};

// Reads windows' own pictures through the Composite extension: a window that
// is redirected keeps its whole contents in its pixmap, also where other
// windows cover it on screen. Holds its redirections (and its connection to
// the X server) for as long as it lives. Main thread.
class WindowReader {
public:
    WindowReader();
    ~WindowReader();
    WindowReader(const WindowReader &) = delete;
    WindowReader &operator=(const WindowReader &) = delete;

    // Whether the X server offers Composite.
    bool hasComposite() const;
    // The window's own pixels. The first look at a window redirects it: its
    // program then paints it anew, so that look gives a null picture with
    // `soon` set. Null also when the window is not shown or cannot be read.
    QImage read(quint32 window, bool *soon);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Whether another shown window lies over part of `window` on screen.
bool isCovered(quint32 window);

// Takes the pixels of `area` (screen coordinates). Main thread: the screen is
// read through the GUI.
Shot grabShot(const QRect &area, const QList<QRect> &blackout, const QSize &size);
// Paints the blackout areas and scales to the shot's size. Any thread.
QImage finishShot(Shot shot);
// Both steps at once: `area` with `blackout` painted black, scaled to `size`.
// Null when no picture could be taken.
QImage grab(const QRect &area, const QList<QRect> &blackout, const QSize &size);

// The primary screen's geometry in pixels and its device pixel ratio.
QRect screenGeometry();
qreal devicePixelRatio();

} // namespace harklog::x11
