/*
 * Adapts two capture functions to the library's filing hooks: slide building, whose returned list
 * is dropped, and the shared calendar link's match for a recording's span.
 */
#include "capture_filing.h"

#include "calendar_link.h"
#include "slide_text.h"

namespace harklog {

namespace {

QCoro::Task<> slidesHook(QString recordingFolder)
{
    QCoro::Task<QList<Slide>> work = buildSlides(recordingFolder);
    (void)co_await std::move(work);
}

QCoro::Task<std::optional<CalendarMatch>> calendarHook(QDateTime start, QDateTime end)
{
    return CalendarLink::shared().filingMatch(start, end);
}

} // namespace

FilingHooks captureFilingHooks()
{
    FilingHooks hooks;
    hooks.buildSlides = &slidesHook;
    hooks.bestEvent = &calendarHook;
    return hooks;
}

} // namespace harklog
