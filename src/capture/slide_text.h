#pragma once

#include "library/slide.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace harklog {

// Recognises the text of every picture in `slidesFolder` (a recording's or a
// capture's "slides/"): the names ending in ".jpg", in ascending name order, each
// with its seconds read from the name and its recognised lines joined by "\n".
// A picture that cannot be loaded or read keeps its place with empty text.
// Blocking and CPU-heavy: call it off the main thread and never on
// QThreadPool::globalInstance(). It spreads the pictures over `threads` worker
// threads of its own (0: one per core), each with its own recognition engine.
QList<Slide> recognizeSlides(const QString &slidesFolder, int threads = 0);

// The filing step: recognizeSlides() of `recordingFolder`/"slides" on a worker
// thread, then "slides.json" written beside it (replacing an older one). A missing
// "slides/" gives "[]". A write failure is not reported; the list comes back
// either way. Await it from the main thread.
QCoro::Task<QList<Slide>> buildSlides(QString recordingFolder);

} // namespace harklog
