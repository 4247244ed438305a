#pragma once

#include "platform/x11/screen_capture.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace harklog {

// Keeps the slides of a meeting: every 3 s after each tick (the first at once) a
// picture of the meeting window, or else of the whole screen, saved as a JPEG in
// "slides/" only when its grey thumbnail differs enough from the last one saved.
// The meeting window's picture is its own (read through Composite), so windows
// above it never show in a slide; without Composite, a picture in which another
// window covers it is not taken. In a picture of the whole screen, this
// program's own windows are blacked out. The screen is read on the main
// thread; scaling, comparing and writing the JPEG run on a worker, so the
// window never stutters while a recording runs. Main thread.
class ScreenSampler : public QObject {
    Q_OBJECT
public:
    // Takes a picture; the default grabs the screen through X11.
    using CaptureFn = std::function<QImage()>;
    // Ids of this program's visible windows; the default lists QGuiApplication's.
    using OwnWindowsFn = std::function<QList<quint32>()>;

    explicit ScreenSampler(QObject *parent = nullptr);
    ~ScreenSampler() override;

    void setCapture(CaptureFn capture) { m_capture = std::move(capture); }
    void setOwnWindows(OwnWindowsFn own) { m_ownWindows = std::move(own); }

    // Starts sampling into `folder`/"slides"; a running sampling is replaced.
    void start(const QString &folder);
    // Stops sampling and waits for a picture being written; `count` and the
    // last thumbnail keep their values. Nothing is written into the folder after it.
    void cancel();
    bool isRunning() const { return m_timer.isActive() || m_running; }

    // Slides saved since the last start.
    int count() const { return m_count; }

    // One sampling step: take a picture and save it when it is a new slide.
    // The saving finishes on a worker; `tickFinished` follows on the main thread.
    // Does nothing while the previous step is still under way.
    void tick();

    // The picture the sampler would take now: the meeting window, else the
    // screen; null when none can be taken now.
    QImage capture();
    // The same, as taken before blacking out and scaling.
    x11::Shot captureShot();

    // --- the rules, open for tests ---
    static constexpr int thumbWidth = 64;
    static constexpr int thumbHeight = 36;
    static constexpr int intervalMs = 3000;
    // 64x36 grey values of `image` squeezed to that size (aspect ratio not kept).
    static QByteArray thumbnail(const QImage &image);
    // True when `thumb` differs from `last` in more than 3% of its positions by a
    // grey step of more than 18; always true when `last` is empty.
    static bool isNewSlide(const QByteArray &thumb, const QByteArray &last);
    // "%04d_%05d.jpg" of the slide number and whole seconds.
    static QString slideName(int number, qint64 seconds);
    // The meeting window among `windows`, if any: a known meeting program's largest
    // window, else the first whose title names a meeting. Only windows shown on
    // screen and larger than 400x300 count; `ownIds` never do.
    static std::optional<x11::WindowInfo> pickMeetingWindow(const QList<x11::WindowInfo> &windows,
                                                             const QList<quint32> &ownIds = {});

signals:
    void countChanged(int count);
    void tickFinished();

private:
    struct Outcome;
    static Outcome process(x11::Shot shot, QByteArray lastThumb, QString path);
    void finishTick(const Outcome &outcome, quint64 session);
    QList<quint32> ownWindowIds() const;
    // A tick; `again` when it looks a second time after redirecting a window.
    void takePicture(bool again);
    static constexpr int soonMs = 250; // a look again after redirecting a window

    CaptureFn m_capture;
    OwnWindowsFn m_ownWindows;
    // The meeting windows redirected for their pictures, for as long as sampling runs.
    std::unique_ptr<x11::WindowReader> m_reader;
    QTimer m_timer;
    bool m_running = false;
    bool m_busy = false;
    quint64 m_session = 0;
    quint64 m_generation = 0; // counts cancels: a look again after one is dropped
    QFuture<void> m_work;
    QByteArray m_lastThumb;
    int m_count = 0;
    QDateTime m_started = QDateTime::currentDateTimeUtc();
    QString m_dir;
};

} // namespace harklog
