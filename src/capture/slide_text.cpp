#include "slide_text.h"

#include "library/slides_file.h"
#include "platform/ocr/text_recognizer.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace harklog {

static QStringList pictureNames(const QString &slidesFolder)
{
    QStringList names;
    const QStringList entries = QDir(slidesFolder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1String(".jpg"))) // case-sensitive: only the sampler's own pictures
            names.append(name);
    }
    std::sort(names.begin(), names.end()); // plain code-point order puts the zero-padded names in slide order
    return names;
}

QList<Slide> recognizeSlides(const QString &slidesFolder, int threads)
{
    const QStringList names = pictureNames(slidesFolder);
    QList<Slide> slides;
    slides.reserve(names.size());
    for (const QString &name : names)
        slides.append(Slide{name, slides::secondFromName(name), QString()});
    if (names.isEmpty())
        return slides;

    int workers = threads > 0 ? threads : QThread::idealThreadCount();
    workers = std::clamp(workers, 1, int(names.size()));
    const QDir dir(slidesFolder);
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        TextRecognizer recognizer; // one engine per thread, reused for every picture it takes
        for (qsizetype i = next++; i < names.size(); i = next++) {
            QImageReader reader(dir.filePath(names[i]));
            const QImage image = reader.read();
            if (!image.isNull())
                slides[i].text = recognizer.recognize(image);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(workers - 1));
    for (int w = 1; w < workers; ++w)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
    return slides;
}

static QThreadPool &filingPool()
{
    // Our own pool: the global one must never be kept busy by long work.
    static QThreadPool pool;
    pool.setMaxThreadCount(2);
    return pool;
}

QCoro::Task<QList<Slide>> buildSlides(QString recordingFolder)
{
    const QString folder = recordingFolder;
    QFuture<QList<Slide>> future = QtConcurrent::run(&filingPool(), [folder] {
        QList<Slide> list = recognizeSlides(QDir(folder).filePath(QStringLiteral("slides")));
        (void)slides::write(folder, list); // readers treat a missing file as no slides
        return list;
    });
    co_return co_await future;
}

} // namespace harklog
