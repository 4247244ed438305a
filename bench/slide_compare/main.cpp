// Time to make the thumbnail of a new 2560x1440 picture and compare it with the
// last kept one: the work of every sampler tick that keeps nothing.
#include "capture/screen_sampler.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Pictures as a grab gives them: 32-bit RGB, a slide with some text-like detail.
    std::vector<QImage> pictures;
    for (int i = 0; i < 8; ++i) {
        QImage image(2560, 1440, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter p(&image);
        for (int r = 0; r < 40; ++r)
            p.fillRect(100 + (r * 37 + i * 11) % 600, 80 + r * 32, 1400 - (r * 53) % 700, 18, QColor(20, 20, 20));
        pictures.push_back(image);
    }
    const QByteArray last = harklog::ScreenSampler::thumbnail(pictures[0]);
    const int runs = 2000;
    std::vector<double> ms;
    ms.reserve(runs);
    int kept = 0;
    for (int i = 0; i < runs; ++i) {
        const QImage &picture = pictures[size_t(i) % pictures.size()];
        QElapsedTimer t;
        t.start();
        const QByteArray thumb = harklog::ScreenSampler::thumbnail(picture);
        kept += harklog::ScreenSampler::isNewSlide(thumb, last) ? 1 : 0;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("thumbnail + compare of a 2560x1440 picture, %d runs (%d would be kept)\n", runs, kept);
    std::printf("median %.4f ms, p95 %.4f ms, max %.4f ms\n", ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
