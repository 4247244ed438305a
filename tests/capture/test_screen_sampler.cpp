// The slide sampler on an Xvfb screen of its own, with and without a
// window manager (openbox), against plain X11 windows whose class or title marks
// them as a meeting.
#include "capture/screen_sampler.h"
#include "capture/slide_text.h"
#include "platform/x11/screen_capture.h"

#include "test_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

using namespace harklog;

namespace {

// Plain X11 windows made by the test, so that their class and title are ours to choose.
struct X {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    ~X() { xcb_disconnect(c); }

    void sync()
    {
        xcb_flush(c);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_window_t window(const QByteArray &cls, const QByteArray &title, QRect r, quint32 colour,
                        xcb_window_t parent = 0)
    {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {colour, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent ? parent : screen->root, int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (!parent) {
            // WM_CLASS is "instance\0class\0".
            const QByteArray wmClass = cls.toLower() + '\0' + cls + '\0';
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(wmClass.size()), wmClass.constData());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                uint32_t(title.size()), title.constData());
            // Managed normally: let the window manager reparent it.
            const uint32_t off = 0;
            xcb_change_window_attributes(c, w, XCB_CW_OVERRIDE_REDIRECT, &off);
        }
        xcb_map_window(c, w);
        sync();
        return w;
    }
    void paint(xcb_window_t w, quint32 colour)
    {
        xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(c, 0, w, 0, 0, 0, 0);
        sync();
    }
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c, w);
        sync();
    }
    bool managed()
    {
        // A window manager that has finished starting names itself on the root window.
        xcb_intern_atom_reply_t *a =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
        if (!a)
            return false;
        auto *p = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool named = p && xcb_get_property_value_length(p) == 4;
        std::free(p);
        std::free(a);
        return named;
    }
};

QRgb centre(const QImage &image)
{
    return image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

// A window that paints one line of large text on a plain colour, as Qt does.
class TextWindow : public QRasterWindow {
public:
    TextWindow(const QString &title, const QString &text, QColor background, QRect geometry)
        : m_text(text), m_background(background)
    {
        setTitle(title);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect all(QPoint(0, 0), size());
        p.fillRect(all, m_background);
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        font.setPixelSize(64);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(all.adjusted(40, 0, -40, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QColor m_background;
};

// Near enough to `expected` for a JPEG.
bool near(QRgb pixel, QRgb expected)
{
    return std::abs(qRed(pixel) - qRed(expected)) < 24 && std::abs(qGreen(pixel) - qGreen(expected)) < 24
        && std::abs(qBlue(pixel) - qBlue(expected)) < 24;
}

} // namespace

class TestScreenSampler : public QObject {
    Q_OBJECT
    QProcess m_wm;

    void startWindowManager(bool on)
    {
        X x;
        if (!on) {
            QVERIFY(!x.managed());
            return;
        }
        // Quiet, and gone with this process even if the test dies.
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_wm.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(x.managed(), 10000);
        QTest::qWait(500); // openbox names itself before it takes map requests
    }
    void stopWindowManager()
    {
        if (m_wm.state() == QProcess::NotRunning)
            return;
        m_wm.terminate();
        if (!m_wm.waitForFinished(5000)) {
            m_wm.kill();
            m_wm.waitForFinished();
        }
    }

private slots:
    void initTestCase()
    {
        if (!x11::screenCapturePermitted())
            QSKIP("needs Xvfb");
    }
    void cleanup() { stopWindowManager(); }

    void picksTheMeetingWindow_data()
    {
        QTest::addColumn<bool>("windowManager");
        QTest::newRow("bare X server") << false;
        QTest::newRow("openbox") << true;
    }
    void picksTheMeetingWindow()
    {
        QFETCH(bool, windowManager);
        if (windowManager && !test::haveTool(QStringLiteral("openbox")))
            QSKIP("needs openbox");
        startWindowManager(windowManager);
        X x;
        const xcb_window_t shell = x.window("XTerm", "shell", QRect(20, 20, 700, 500), 0xffffff);
        const xcb_window_t zoom = x.window("zoom", "Zoom", QRect(760, 60, 900, 600), 0x2040c0);
        const xcb_window_t meet = x.window("firefox", "Meet - abc-defg-hij - Mozilla Firefox", QRect(60, 560, 640, 420), 0x30a050);

        // The meeting program's window, whole and at its own size.
        QTRY_VERIFY(ScreenSampler::pickMeetingWindow(x11::windows()).has_value());
        ScreenSampler sampler;
        sampler.setOwnWindows([] { return QList<quint32>{}; });
        // The first look redirects the window; its picture comes at a later one.
        QImage picture;
        QTRY_VERIFY(!(picture = sampler.capture()).isNull());
        QCOMPARE(picture.size(), QSize(900, 600));
        QCOMPARE(centre(picture), QRgb(0x2040c0));

        // Without it, the browser whose title names a meeting.
        x.destroy(zoom);
        QTRY_COMPARE(sampler.capture().size(), QSize(640, 420));
        QCOMPARE(centre(sampler.capture()), QRgb(0x30a050));

        // Without either, the whole screen (1920 wide: scaled to 1600), our own window black.
        x.destroy(meet);
        sampler.setOwnWindows([shell] { return QList<quint32>{shell}; });
        QTRY_COMPARE(sampler.capture().size(), QSize(1600, 900));
        picture = sampler.capture();
        const QList<QRect> frames = x11::windowFrames({shell});
        QCOMPARE(frames.size(), 1);
        const QPoint inside = frames.first().center() * (1600.0 / 1920.0);
        QCOMPARE(picture.pixel(inside) & 0xffffff, QRgb(0));
        sampler.setOwnWindows([] { return QList<quint32>{}; });
        QCOMPARE(sampler.capture().pixel(inside) & 0xffffff, QRgb(0xffffff));
        x.destroy(shell);
    }

    // A slide is the meeting window's own picture: a window laid over it
    // (this program's own, or another program's) shows neither as itself nor
    // as a black patch, and its text is not among the slide's.
    void windowAboveTheMeetingIsNotInTheSlide_data()
    {
        QTest::addColumn<bool>("ownWindow");
        QTest::newRow("this program's window above") << true;
        QTest::newRow("another window above") << false;
    }
    void windowAboveTheMeetingIsNotInTheSlide()
    {
        QFETCH(bool, ownWindow);
        const QColor paper(0xdd, 0xe8, 0xff);
        TextWindow meeting(QStringLiteral("Zoom Meeting"), QStringLiteral("QUARTERLY PLAN 2025"), paper,
                           QRect(200, 150, 1000, 600));
        meeting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meeting));
        // Over the right half of the meeting window, its text included.
        TextWindow cover(QStringLiteral("Notes"), QStringLiteral("SECRET NOTES"), QColor(0xff, 0xee, 0x00),
                         QRect(650, 250, 700, 300));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QVERIFY(x11::isCovered(quint32(meeting.winId())));

        QTemporaryDir folder;
        ScreenSampler sampler;
        const quint32 coverId = quint32(cover.winId());
        sampler.setOwnWindows([ownWindow, coverId] { return ownWindow ? QList<quint32>{coverId} : QList<quint32>{}; });
        sampler.start(folder.path());
        QTRY_COMPARE_WITH_TIMEOUT(sampler.count(), 1, 3000);
        sampler.cancel();

        const QString file = folder.filePath(QStringLiteral("slides/0001_00000.jpg"));
        const QImage slide(file);
        QCOMPARE(slide.size(), QSize(1000, 600));
        // Where the other window lies on screen, the meeting's own paper.
        const QPoint underCover(1100 - 200, 520 - 150);
        QVERIFY2(near(slide.pixel(underCover), paper.rgb()),
                 qPrintable(QString::number(slide.pixel(underCover), 16)));

        // The slide's text, read for real, is the meeting's alone.
        const QList<Slide> slides = recognizeSlides(folder.filePath(QStringLiteral("slides")), 1);
        QCOMPARE(slides.size(), 1);
        QVERIFY2(slides[0].text.contains(QStringLiteral("QUARTERLY")), qPrintable(slides[0].text));
        QVERIFY2(!slides[0].text.contains(QStringLiteral("SECRET")), qPrintable(slides[0].text));
    }

    void keepsOnlyChangedSlides()
    {
        X x;
        const xcb_window_t zoom = x.window("zoom", "Zoom Meeting", QRect(100, 100, 800, 600), 0xffffff);
        // A patch of 2% of the window, and one of 6%.
        const xcb_window_t small = x.window({}, {}, QRect(0, 0, 80, 120), 0xffffff, zoom);
        const xcb_window_t large = x.window({}, {}, QRect(400, 300, 240, 120), 0xffffff, zoom);
        QTRY_VERIFY(ScreenSampler::pickMeetingWindow(x11::windows()).has_value());

        QTemporaryDir folder;
        ScreenSampler sampler;
        sampler.setOwnWindows([] { return QList<quint32>{}; });
        sampler.start(folder.path());
        QTRY_COMPARE_WITH_TIMEOUT(sampler.count(), 1, 2000); // the first at once
        const QDir slides(folder.filePath(QStringLiteral("slides")));
        QCOMPARE(slides.entryList(QDir::Files), QStringList{QStringLiteral("0001_00000.jpg")});
        sampler.cancel();

        // The rest tick by tick: small changes add up against the last kept slide.
        // Each step finishes on the worker; the window's thread only reads the screen.
        QSignalSpy finished(&sampler, &ScreenSampler::tickFinished);
        const auto step = [&] {
            const int before = finished.count();
            sampler.tick();
            QTRY_COMPARE(finished.count(), before + 1);
        };
        x.paint(small, 0x000000);
        step();
        QCOMPARE(sampler.count(), 1);
        x.paint(large, 0x000000);
        step();
        QCOMPARE(sampler.count(), 2);
        step();
        QCOMPARE(sampler.count(), 2);
        // Written in one step: no temporary file beside the pictures.
        QCOMPARE(slides.entryList(QDir::Files | QDir::Hidden).size(), 2);

        // Back to the start: the loop takes the next one within its 3 s period.
        x.paint(small, 0xffffff);
        x.paint(large, 0xffffff);
        QTemporaryDir second;
        sampler.start(second.path());
        QTRY_COMPARE_WITH_TIMEOUT(sampler.count(), 1, 2000);
        x.paint(zoom, 0x000000);
        x.paint(small, 0x000000);
        x.paint(large, 0x000000);
        QTRY_COMPARE_WITH_TIMEOUT(sampler.count(), 2, 4500);
        sampler.cancel();
        const QStringList names = QDir(second.filePath(QStringLiteral("slides"))).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 2);
        QVERIFY2(names.last().startsWith(QStringLiteral("0002_0000")), qPrintable(names.last()));
        QVERIFY(QImage(second.filePath(QStringLiteral("slides/") + names.last())).size() == QSize(800, 600));
        x.destroy(zoom);
    }
};

// An X server of its own: the window manager it starts and the windows it
// makes would change what every other test on the shared display sees.
HARKLOG_TEST_MAIN_WITH(TestScreenSampler, QGuiApplication, harklog::test::usePrivateDisplay())
#include "test_screen_sampler.moc"
