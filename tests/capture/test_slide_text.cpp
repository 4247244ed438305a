// Slide text: Japanese and English slides rendered with Qt in the Noto CJK
// fonts, recognised for real by Tesseract, and "slides.json" written from them.
#include "capture/slide_text.h"
#include "library/slides_file.h"
#include "platform/ocr/text_recognizer.h"

#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace harklog;

// Draws each line in black, 72 px Noto Sans CJK JP, on a white 1920x1080 picture; drawText takes y
// as the baseline, so lines sit at 250, 430, 610 and so on. An empty list gives a plain white
// picture.
static QImage slide(const QStringList &lines)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(72);
    p.setFont(font);
    int y = 250;
    for (const QString &line : lines) {
        p.drawText(150, y, line);
        y += 180;
    }
    return image;
}

class TestSlideText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test here runs real recognition, so without the jpn and eng data the whole case is
        // skipped.
        if (!TextRecognizer().isReady())
            QSKIP("needs Tesseract with the jpn and eng data");
    }

    void recognizesLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("japanese and english")
            << QStringList{QStringLiteral("会議の議題と決定事項"), QStringLiteral("Quarterly budget review")};
        QTest::newRow("english") << QStringList{QStringLiteral("Action items"), QStringLiteral("Ship the release")};
        QTest::newRow("japanese") << QStringList{QStringLiteral("次回までに見積もりを作成")};
        QTest::newRow("blank") << QStringList{};
    }
    void recognizesLines()
    {
        QFETCH(QStringList, lines);
        TextRecognizer recognizer;
        // The recognized text must equal the drawn lines joined by newlines; for the blank slide
        // that join is the empty string.
        QCOMPARE(recognizer.recognize(slide(lines)), lines.join(u'\n'));
    }

    void buildsSlidesJson()
    {
        QTemporaryDir folder;
        QDir().mkpath(folder.filePath(QStringLiteral("slides")));
        const QDir dir(folder.filePath(QStringLiteral("slides")));
        QVERIFY(slide({QStringLiteral("売上報告"), QStringLiteral("Sales report")}).save(dir.filePath("0001_00000.jpg"), "JPG", 60));
        QVERIFY(slide({}).save(dir.filePath("0002_00412.jpg"), "JPG", 60));
        // Only lower-case ".jpg" names are taken: this file and notes.txt are left out of the
        // expected list.
        QVERIFY(slide({QStringLiteral("Hidden")}).save(dir.filePath("0003_00420.JPG"), "JPG", 60)); // not ours: upper case
        QFile broken(dir.filePath(QStringLiteral("x_.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        QFile other(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        const QList<Slide> list = QCoro::waitFor(buildSlides(folder.path()));
        // The expected order follows the file names; the number after the underscore becomes the
        // second field, 412 here, and a name with no digits there, like x_.jpg, gets 0. A file
        // that is not a picture is still listed, with empty text.
        const QList<Slide> expected = {
            Slide{QStringLiteral("0001_00000.jpg"), 0, QStringLiteral("売上報告\nSales report")},
            Slide{QStringLiteral("0002_00412.jpg"), 412, QString()},
            Slide{QStringLiteral("x_.jpg"), 0, QString()},
        };
        QCOMPARE(list, expected);
        // buildSlides also writes slides.json, and reading it back must give the same list.
        QCOMPARE(slides::read(folder.path()), std::optional<QList<Slide>>(expected));
    }

    void noSlidesFolderGivesEmptyList()
    {
        QTemporaryDir folder;
        // Even with no slides folder, slides.json is written, holding an empty array.
        QVERIFY(QCoro::waitFor(buildSlides(folder.path())).isEmpty());
        QFile file(folder.filePath(QStringLiteral("slides.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[]"));
    }
};

HARKLOG_TEST_MAIN_IMPL(TestSlideText, QGuiApplication)
#include "test_slide_text.moc"
