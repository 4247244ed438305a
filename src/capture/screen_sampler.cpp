#include "screen_sampler.h"

#include "common/fileio.h"

#include <QBuffer>
#include <QDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace harklog {

// Meeting programs by window class (lower case), in place of bundle ids.
static const QStringList kMeetingClasses = {
    QStringLiteral("zoom"),           QStringLiteral("zoom.real"),
    QStringLiteral("teams"),          QStringLiteral("microsoft teams - preview"),
    QStringLiteral("teams-for-linux"), QStringLiteral("ciscocollabhost"),
    QStringLiteral("webex"),
};
// The host of Google Meet's meeting links.
static const QString kMeetHost = QStringLiteral("meet.google.com");

// One worker: one picture is prepared at a time, in order.
static QThreadPool &samplerPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

struct ScreenSampler::Outcome {
    bool pictureTaken = false;
    bool newSlide = false;    // differed enough from the last kept slide
    bool encoded = false;     // a JPEG was made (and the write tried)
    QByteArray thumb;
};

ScreenSampler::ScreenSampler(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_running = true;
        tick();
    });
    // The next picture comes 3 s after this one is done, unless cancelled meanwhile.
    connect(this, &ScreenSampler::tickFinished, this, [this] {
        if (m_running && !m_timer.isActive())
            m_timer.start(intervalMs);
    });
}

ScreenSampler::~ScreenSampler()
{
    cancel();
}

void ScreenSampler::start(const QString &folder)
{
    cancel();
    ++m_session; // a step of the previous sampling no longer counts
    m_busy = false;
    m_dir = QDir(folder).filePath(QStringLiteral("slides"));
    QDir().mkpath(m_dir);
    m_started = QDateTime::currentDateTimeUtc();
    m_count = 0;
    m_lastThumb.clear();
    emit countChanged(m_count);
    m_running = true;
    m_timer.start(0); // the first picture at once
}

void ScreenSampler::cancel()
{
    m_running = false;
    ++m_generation;
    m_timer.stop();
    m_work.waitForFinished();
    m_reader.reset(); // the meeting window is drawn as before
}

QList<quint32> ScreenSampler::ownWindowIds() const
{
    if (m_ownWindows)
        return m_ownWindows();
    QList<quint32> ids;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return ids;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible() && w->handle())
            ids.append(quint32(w->winId()));
    }
    return ids;
}

x11::Shot ScreenSampler::captureShot()
{
    if (!x11::screenCapturePermitted())
        return {};
    const QList<quint32> own = ownWindowIds();
    const qreal dpr = x11::devicePixelRatio();
    if (const auto window = pickMeetingWindow(x11::windows(), own)) {
        // At most 1600 points wide, at the screen's own pixel density.
        const QRect f = window->frame;
        const double scale = std::min(1600.0 / (f.width() / dpr), 1.0);
        const QSize size(int(f.width() * scale), int(f.height() * scale));
        if (!m_reader)
            m_reader = std::make_unique<x11::WindowReader>();
        if (m_reader->hasComposite()) {
            // The window's own picture: nothing above it shows.
            x11::Shot shot;
            shot.image = m_reader->read(window->id, &shot.soon);
            shot.area = shot.image.rect();
            shot.size = shot.image.isNull() ? QSize() : shot.image.size().scaled(size, Qt::KeepAspectRatio);
            return shot;
        }
        // The screen where the window is: only while nothing covers it, or
        // the slide would show the other window (or this program's).
        if (x11::isCovered(window->id))
            return {};
        return x11::grabShot(f, {}, size);
    }
    const QRect screen = x11::screenGeometry();
    if (screen.isEmpty())
        return {};
    const double scale = std::min(1600.0 / (screen.width() / dpr), 1.0);
    const QSize size(int(screen.width() / dpr * scale), int(screen.height() / dpr * scale));
    return x11::grabShot(screen, x11::windowFrames(own), size);
}

QImage ScreenSampler::capture()
{
    return x11::finishShot(captureShot());
}

ScreenSampler::Outcome ScreenSampler::process(x11::Shot shot, QByteArray lastThumb, QString path)
{
    Outcome outcome;
    const QImage picture = x11::finishShot(std::move(shot));
    if (picture.isNull())
        return outcome;
    outcome.pictureTaken = true;
    outcome.thumb = thumbnail(picture);
    if (!isNewSlide(outcome.thumb, lastThumb))
        return outcome; // compared with the last saved slide, not the previous picture
    outcome.newSlide = true;
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "JPG", 60) || jpeg.isEmpty())
            return outcome;
    }
    outcome.encoded = true;
    // In one step, so that a crash never leaves half a picture; a failed write
    // loses this slide but its number stays used.
    (void)fileio::writeAtomically(path, jpeg);
    return outcome;
}

void ScreenSampler::tick()
{
    takePicture(false);
}

void ScreenSampler::takePicture(bool again)
{
    if (m_busy)
        return;
    if (m_dir.isEmpty()) {
        emit tickFinished();
        return;
    }
    x11::Shot shot;
    if (m_capture) {
        QImage image = m_capture();
        shot = x11::Shot{image, image.rect(), {}, image.size()};
    } else {
        shot = captureShot();
    }
    if (shot.image.isNull()) {
        if (shot.soon && !again) {
            // A window just redirected is painted anew in a moment: this step
            // looks again then, unless sampling stops or starts over meanwhile.
            m_busy = true;
            QTimer::singleShot(soonMs, this, [this, generation = m_generation] {
                if (generation != m_generation)
                    return;
                m_busy = false;
                takePicture(true);
            });
            return;
        }
        emit tickFinished();
        return;
    }
    // The name is fixed by the moment of the picture.
    const qint64 seconds = m_started.msecsTo(QDateTime::currentDateTimeUtc()) / 1000;
    const QString path = QDir(m_dir).filePath(slideName(m_count + 1, seconds));
    m_busy = true;
    const quint64 session = m_session;
    QFuture<Outcome> work =
        QtConcurrent::run(&samplerPool(), &ScreenSampler::process, std::move(shot), m_lastThumb, path);
    m_work = work;
    work.then(this, [this, session](const Outcome &outcome) { finishTick(outcome, session); });
}

void ScreenSampler::finishTick(const Outcome &outcome, quint64 session)
{
    if (session != m_session)
        return; // sampling restarted meanwhile
    m_busy = false;
    if (outcome.newSlide)
        m_lastThumb = outcome.thumb;
    if (outcome.encoded) {
        ++m_count;
        emit countChanged(m_count);
    }
    emit tickFinished();
}

QByteArray ScreenSampler::thumbnail(const QImage &image)
{
    QByteArray thumb(thumbWidth * thumbHeight, '\0');
    if (image.isNull())
        return thumb;
    const int w = image.width();
    const int h = image.height();
    const bool direct = image.depth() == 32; // RGB32/ARGB32: read the words directly
    // Each thumbnail pixel is the mean of a 4x4 grid of samples inside its cell:
    // cheap on a large screen, and steadier than one sample when text moves a pixel.
    constexpr int grid = 4;
    auto *out = reinterpret_cast<uchar *>(thumb.data());
    for (int ty = 0; ty < thumbHeight; ++ty) {
        int rows[grid];
        for (int g = 0; g < grid; ++g)
            rows[g] = std::min(h - 1, int((ty + (g + 0.5) / grid) * h / thumbHeight));
        for (int tx = 0; tx < thumbWidth; ++tx) {
            int sum = 0;
            for (int gy = 0; gy < grid; ++gy) {
                const uchar *line = image.constScanLine(rows[gy]);
                for (int gx = 0; gx < grid; ++gx) {
                    const int x = std::min(w - 1, int((tx + (gx + 0.5) / grid) * w / thumbWidth));
                    const QRgb p = direct ? reinterpret_cast<const QRgb *>(line)[x] : image.pixel(x, rows[gy]);
                    sum += qGray(p);
                }
            }
            out[ty * thumbWidth + tx] = uchar((sum + grid * grid / 2) / (grid * grid));
        }
    }
    return thumb;
}

bool ScreenSampler::isNewSlide(const QByteArray &thumb, const QByteArray &last)
{
    if (last.isEmpty())
        return true;
    const qsizetype n = std::min(thumb.size(), last.size());
    qsizetype changed = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (std::abs(int(uchar(thumb[i])) - int(uchar(last[i]))) > 18)
            ++changed;
    }
    const double fraction = thumb.isEmpty() ? 0.0 : double(changed) / double(thumb.size());
    return fraction > 0.03;
}

QString ScreenSampler::slideName(int number, qint64 seconds)
{
    return QString::asprintf("%04d_%05lld.jpg", number, static_cast<long long>(seconds));
}

std::optional<x11::WindowInfo> ScreenSampler::pickMeetingWindow(const QList<x11::WindowInfo> &windows,
                                                                const QList<quint32> &ownIds)
{
    QList<x11::WindowInfo> candidates;
    for (const x11::WindowInfo &w : windows) {
        if (w.onScreen && w.frame.width() > 400 && w.frame.height() > 300 && !ownIds.contains(w.id))
            candidates.append(w);
    }
    std::optional<x11::WindowInfo> best;
    for (const x11::WindowInfo &w : candidates) {
        if (!kMeetingClasses.contains(w.windowClass.toLower()) && !kMeetingClasses.contains(w.instance.toLower()))
            continue;
        const qint64 area = qint64(w.frame.width()) * w.frame.height();
        if (!best || area > qint64(best->frame.width()) * best->frame.height())
            best = w;
    }
    if (best)
        return best;
    for (const x11::WindowInfo &w : candidates) {
        const QString t = w.title.toLower();
        if (t.contains(kMeetHost) || t.startsWith(QLatin1String("meet - ")) || t.contains(QLatin1String("google meet"))
            || t.contains(QLatin1String("zoom meeting")) || t.contains(QLatin1String("teams")))
            return w;
    }
    return std::nullopt;
}

} // namespace harklog
