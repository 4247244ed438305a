#pragma once

// Internal to the calendar store: one iCalendar file read into series entries,
// and the expansion of a series into its starts.

#include "calendar_store.h"

#include <libical/ical.h>

#include <QByteArray>
#include <QDeadlineTimer>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace harklog::calendar::detail {

// No calendar file we read is larger: a bigger one is skipped, not held in memory.
inline constexpr qint64 maxFileBytes = qint64(16) << 20;

struct IcalDeleter {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, IcalDeleter>;

// The fields of `t` read as a UTC time (any year from 1 to 9999).
qint64 utcFieldSeconds(const icaltimetype &t);
// A time as written, made absolute: UTC, in its zone, or (floating and dates) local.
qint64 toSeconds(const icaltimetype &t);
// The wall-clock time in the zone (or floating/date form) of `like` at `seconds`.
icaltimetype wallTime(qint64 seconds, const icaltimetype &like);

// One VEVENT, read once.
struct Entry {
    QString uid;
    Event base;            // start/end unset; filled per occurrence
    icaltimetype dtstart = icaltime_null_time();
    qint64 startSecs = 0;
    qint64 length = 0;     // seconds from start to end
    bool recurring = false;
    icalrecurrencetype rrule;
    QList<icaltimetype> rdates;
    std::set<qint64> exdates;
    std::optional<qint64> recurrenceId; // set on an override of one occurrence
    bool cancelled = false;             // an override that only removes its occurrence
    std::optional<qint64> until;        // last possible start, when bounded
    // The calendar's own name when it is an e-mail address (lower case): an
    // exported primary calendar is named after its owner, the user.
    QString calendarAddress;
    // Starts of the series between cacheFrom and cacheTo, kept between checks:
    // expanding a rule is far costlier than a check's whole span needs.
    mutable std::vector<qint64> cachedStarts;
    mutable qint64 cacheFrom = 0, cacheTo = -1;
};

struct ParsedFile {
    qint64 modified = -1; // nanoseconds
    qint64 size = -1;
    ComponentPtr root; // owns the time zones the entries point to
    QList<Entry> entries;
};

// Reads the calendar file at `path` into `file` (emptied first). Files that
// are not regular, or larger than maxFileBytes, read as empty. Time zones
// whose rules would take endless expansion are dropped first.
void parseFile(const QByteArray &path, ParsedFile &file);

// Starts of the series (DTSTART, RDATEs, the rule; EXDATEs removed) in
// [from, to), while `budget` lasts; `complete` is false when it ran out.
std::vector<qint64> seriesStarts(const Entry &e, qint64 from, qint64 to, const QDeadlineTimer &budget,
                                 bool &complete);

// Whether the rule repeats more often than daily.
bool subDaily(const icalrecurrencetype &rule);

} // namespace harklog::calendar::detail
