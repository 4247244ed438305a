#include "calendar_parse.h"

#include <QDateTime>

#include <algorithm>

namespace harklog::calendar::detail {

namespace {

// Most occurrences one expansion walks through, however much budget is left.
constexpr int maxSteps = 100000;

bool hasByParts(const icalrecurrencetype &r)
{
    for (const short *list : {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day,
                              r.by_week_no, r.by_month, r.by_set_pos}) {
        if (list[0] != ICAL_RECURRENCE_ARRAY_MAX)
            return true;
    }
    return false;
}

// Length of one step of the rule in wall-clock seconds, for the frequencies
// whose steps have one fixed length; 0 for months and years.
qint64 stepSeconds(const icalrecurrencetype &r)
{
    const qint64 interval = std::max<qint64>(1, r.interval);
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE: return interval;
    case ICAL_MINUTELY_RECURRENCE: return interval * 60;
    case ICAL_HOURLY_RECURRENCE: return interval * 3600;
    case ICAL_DAILY_RECURRENCE: return interval * 86400;
    case ICAL_WEEKLY_RECURRENCE: return interval * 7 * 86400;
    default: return 0;
    }
}

// Wall-clock fields counted as seconds, to measure whole steps between two times.
qint64 wallSeconds(const icaltimetype &t)
{
    return utcFieldSeconds(t);
}

// The rule and start from which to walk to reach `from` in few steps: the
// series started again a whole number of steps later, before `from`, so its
// occurrences stay in step with the original start. Walking from the first
// occurrence of a series that began in the year 1 and repeats every second
// would never arrive. A rule with COUNT is moved only when every step is an
// occurrence (no BY parts), so that the count left is known.
struct Walk {
    icalrecurrencetype rule;
    icaltimetype start;
};

Walk walkFrom(const Entry &e, qint64 from)
{
    Walk w{e.rrule, e.dtstart};
    const qint64 step = stepSeconds(e.rrule);
    if (step == 0 || from - 1 <= e.startSecs)
        return w;
    if (e.rrule.count > 0 && hasByParts(e.rrule))
        return w;
    // Whole steps to just before the span, in wall-clock time (days stay days
    // across a change of the clocks), one step short for safety.
    const qint64 gap = wallSeconds(wallTime(from - 1, e.dtstart)) - wallSeconds(e.dtstart);
    const qint64 steps = gap / step - 1;
    if (steps <= 0)
        return w;
    if (e.rrule.count > 0) {
        if (steps >= e.rrule.count)
            return Walk{e.rrule, icaltime_null_time()}; // the series ended before the span
        w.rule.count = int(e.rrule.count - steps);
    }
    // Counted in wall-clock fields with the Gregorian calendar throughout
    // (libical's own adjustment drifts by days over two thousand years).
    const QDateTime moved = QDateTime::fromSecsSinceEpoch(wallSeconds(e.dtstart) + steps * step, Qt::UTC);
    w.start.year = moved.date().year();
    w.start.month = moved.date().month();
    w.start.day = moved.date().day();
    w.start.hour = moved.time().hour();
    w.start.minute = moved.time().minute();
    w.start.second = moved.time().second();
    return w;
}

} // namespace

bool subDaily(const icalrecurrencetype &rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
        || rule.freq == ICAL_HOURLY_RECURRENCE;
}

std::vector<qint64> seriesStarts(const Entry &e, qint64 from, qint64 to, const QDeadlineTimer &budget,
                                 bool &complete)
{
    complete = true;
    std::set<qint64> starts;
    auto take = [&](qint64 start) {
        if (start >= from && start < to && !e.exdates.count(start))
            starts.insert(start);
    };
    take(e.startSecs); // DTSTART is itself the first occurrence
    for (const icaltimetype &rd : e.rdates)
        take(toSeconds(rd));
    if (e.rrule.freq == ICAL_NO_RECURRENCE || (e.until && *e.until < from))
        return {starts.begin(), starts.end()};
    const Walk walk = walkFrom(e, from);
    if (icaltime_is_null_time(walk.start))
        return {starts.begin(), starts.end()};
    icalrecur_iterator *it = icalrecur_iterator_new(walk.rule, walk.start);
    if (!it)
        return {starts.begin(), starts.end()};
    for (int step = 0;; ++step) {
        if (step == maxSteps || ((step & 255) == 0 && budget.hasExpired())) {
            complete = false;
            break;
        }
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        t.zone = e.dtstart.zone;
        const qint64 start = toSeconds(t);
        if (start >= to)
            break;
        take(start);
    }
    icalrecur_iterator_free(it);
    return {starts.begin(), starts.end()};
}

} // namespace harklog::calendar::detail
