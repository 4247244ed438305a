// The slide sampler on an X server without the Composite extension (a private
// Xvfb started for this test): a sample in which another window covers the
// meeting window is skipped, never saved; once uncovered, the slide is kept.
#include "capture/screen_sampler.h"
#include "platform/x11/screen_capture.h"

#include "test_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdlib>

using namespace harklog;

namespace {

// Starts Xvfb without Composite, gone with this process, and points DISPLAY at it.
void startPlainServer()
{
    if (test::usePrivateDisplay({QStringLiteral("-extension"), QStringLiteral("Composite")}))
        ::setenv("HARKLOG_PLAIN_X", "1", 1);
}

class PlainWindow : public QRasterWindow {
public:
    PlainWindow(const QString &title, QColor colour, QRect geometry) : m_colour(colour)
    {
        setTitle(title);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), m_colour); }

private:
    QColor m_colour;
};

} // namespace

class TestCoveredWithoutComposite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("HARKLOG_PLAIN_X") || !x11::screenCapturePermitted())
            QSKIP("needs Xvfb");
        QVERIFY(!x11::WindowReader().hasComposite());
    }

    void coveredSampleIsSkipped()
    {
        PlainWindow meeting(QStringLiteral("Zoom Meeting"), QColor(0xdd, 0xe8, 0xff), QRect(200, 150, 1000, 600));
        meeting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&meeting));
        PlainWindow cover(QStringLiteral("Notes"), QColor(0xff, 0xee, 0x00), QRect(650, 250, 700, 300));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));

        QTemporaryDir folder;
        ScreenSampler sampler;
        sampler.setOwnWindows([] { return QList<quint32>{}; });
        QVERIFY(sampler.capture().isNull());
        sampler.start(folder.path());
        QSignalSpy finished(&sampler, &ScreenSampler::tickFinished);
        QTRY_VERIFY(finished.count() >= 1);
        QCOMPARE(sampler.count(), 0);

        // Uncovered, the next sample is kept, the meeting's colour all over.
        cover.hide();
        QTRY_COMPARE_WITH_TIMEOUT(sampler.count(), 1, 5000);
        sampler.cancel();
        const QStringList names = QDir(folder.filePath(QStringLiteral("slides"))).entryList(QDir::Files);
        QCOMPARE(names.size(), 1);
        QVERIFY2(names[0].startsWith(QStringLiteral("0001_")) && names[0] != QStringLiteral("0001_00000.jpg"),
                 qPrintable(names[0]));
        const QImage slide(folder.filePath(QStringLiteral("slides/") + names[0]));
        QCOMPARE(slide.size(), QSize(1000, 600));
        const QRgb p = slide.pixel(900, 370);
        QVERIFY2(std::abs(qRed(p) - 0xdd) < 24 && std::abs(qBlue(p) - 0xff) < 24, qPrintable(QString::number(p, 16)));
    }
};

HARKLOG_TEST_MAIN_WITH(TestCoveredWithoutComposite, QGuiApplication, startPlainServer())
#include "test_covered_without_composite.moc"
