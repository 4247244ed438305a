// Recognition of 40 rendered 1920x1080 slides as filing does it (one engine per
// worker thread, all cores), next to the same run on one thread.
#include "capture/slide_text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

// Slide n differs from the others in its title number and the percentages in two lines.
static QImage renderSlide(int n)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont title(QStringLiteral("Noto Sans CJK JP"));
    title.setPixelSize(72);
    p.setFont(title);
    p.drawText(120, 180, QStringLiteral("第%1回 定例会議の資料").arg(n));
    QFont body(QStringLiteral("Noto Sans CJK JP"));
    body.setPixelSize(44);
    p.setFont(body);
    const QStringList lines = {
        QStringLiteral("売上は前年同期比で%1%増加しました").arg(10 + n),
        QStringLiteral("Quarterly revenue grew by %1 percent").arg(10 + n),
        QStringLiteral("次回までに見積もりを作成すること"),
        QStringLiteral("Action items: review the budget draft"),
        QStringLiteral("担当：営業部 山田、開発部 佐藤"),
    };
    // Five body lines from y = 340, 110 pixels apart, so the last baseline is at 780.
    int y = 340;
    for (const QString &line : lines) {
        p.drawText(160, y, line);
        y += 110;
    }
    return image;
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const int count = 40;
    for (int i = 0; i < count; ++i)
        renderSlide(i + 1).save(dir.filePath(QString::asprintf("%04d_%05d.jpg", i + 1, i * 3)), "JPG", 60);

    // Returns the wall time in seconds and how many recognized slides have non-empty text.
    auto run = [&](int threads) {
        QElapsedTimer t;
        t.start();
        const auto slides = harklog::recognizeSlides(dir.path(), threads);
        const double seconds = t.nsecsElapsed() / 1e9;
        int withText = 0;
        for (const auto &s : slides)
            withText += s.text.isEmpty() ? 0 : 1;
        return std::make_pair(seconds, withText);
    };
    // With --show, prints the first slide's text from a four-thread run and exits without timing.
    if (argc > 1 && QByteArray(argv[1]) == "--show") {
        const auto slides = harklog::recognizeSlides(dir.path(), 4);
        std::printf("%s\n", slides.first().text.toUtf8().constData());
        return 0;
    }
    // The run with 0 is the one printed as all threads; it goes first, so it bears any first-use
    // cost.
    const auto [parallel, parText] = run(0);
    const auto [single, singleText] = run(1);
    std::printf("slides: %d (1920x1080), threads: %d\n", count, QThread::idealThreadCount());
    std::printf("all threads: %.1f s, %.2f slides/s (%d with text)\n", parallel, count / parallel, parText);
    std::printf("one thread:  %.1f s, %.2f slides/s (%d with text)\n", single, count / single, singleText);
    // Above 1 when the parallel run is faster than the single thread.
    std::printf("ratio: %.2f\n", single / parallel);
    return 0;
}
