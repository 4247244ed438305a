#include "calendar_store.h"

#include <libical/ical.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace harklog::calendar {

namespace {

struct IcalDeleter {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, IcalDeleter>;

// Seconds since 1970 (UTC) of a local wall-clock time.
qint64 localSeconds(const icaltimetype &t)
{
    const QDate date(t.year, t.month, t.day);
    const QTime time = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second);
    return QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
}

// A time as written, made absolute: UTC, in its zone, or (floating and dates) local.
qint64 toSeconds(const icaltimetype &t)
{
    if (t.is_date)
        return localSeconds(t);
    if (icaltime_is_utc(t))
        return qint64(icaltime_as_timet(t));
    if (t.zone)
        return qint64(icaltime_as_timet_with_zone(t, t.zone));
    return localSeconds(t);
}

// The wall-clock time in the zone (or floating/date form) of `like` at `seconds`.
icaltimetype wallTime(qint64 seconds, const icaltimetype &like)
{
    if (like.zone || icaltime_is_utc(like)) {
        icaltimezone *zone = like.zone ? const_cast<icaltimezone *>(like.zone) : icaltimezone_get_utc_timezone();
        icaltimetype t = icaltime_from_timet_with_zone(time_t(seconds), like.is_date, zone);
        t.zone = like.zone;
        return t;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    icaltimetype t = icaltime_null_time();
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    t.is_date = like.is_date;
    if (t.is_date)
        t.hour = t.minute = t.second = 0;
    return t;
}

// Resolves the TZID of a date-time property: the calendar's own VTIMEZONE,
// else the system's zone of that name.
icaltimetype zoned(icalproperty *prop, icaltimetype value, icalcomponent *root)
{
    if (value.is_date || icaltime_is_utc(value))
        return value;
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (!param)
        return value; // floating
    const char *tzid = icalparameter_get_tzid(param);
    if (!tzid)
        return value;
    icaltimezone *zone = root ? icalcomponent_get_timezone(root, tzid) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(tzid);
    if (zone)
        value.zone = zone;
    return value;
}

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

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

void readEvent(icalcomponent *ev, icalcomponent *root, QList<Entry> &out)
{
    const bool cancelled = icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED;
    if (cancelled) {
        // A cancelled occurrence of a series still takes its occurrence away.
        icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
        icalproperty *u = icalcomponent_get_first_property(ev, ICAL_UID_PROPERTY);
        if (p && u) {
            Entry e;
            e.cancelled = true;
            e.uid = text(icalproperty_get_uid(u));
            e.recurrenceId = toSeconds(zoned(p, icalproperty_get_recurrenceid(p), root));
            out.append(std::move(e));
        }
        return;
    }
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return;
    Entry e;
    e.dtstart = zoned(startProp, icalproperty_get_dtstart(startProp), root);
    if (icaltime_is_null_time(e.dtstart) || !icaltime_is_valid_time(e.dtstart))
        return;
    e.startSecs = toSeconds(e.dtstart);
    e.base.allDay = e.dtstart.is_date;

    if (icalproperty *endProp = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = zoned(endProp, icalproperty_get_dtend(endProp), root);
        e.length = std::max<qint64>(0, toSeconds(end) - e.startSecs);
    } else if (icalproperty *durProp = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        e.length = std::max(0, icaldurationtype_as_int(icalproperty_get_duration(durProp)));
    } else if (e.dtstart.is_date) {
        e.length = 24 * 3600;
    }

    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_UID_PROPERTY))
        e.uid = text(icalproperty_get_uid(p));
    e.base.identifier = e.uid;
    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_SUMMARY_PROPERTY))
        e.base.title = text(icalproperty_get_summary(p));
    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_LOCATION_PROPERTY))
        e.base.location = text(icalproperty_get_location(p));
    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_DESCRIPTION_PROPERTY))
        e.base.notes = text(icalproperty_get_description(p));
    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_URL_PROPERTY))
        e.base.url = text(icalproperty_get_url(p));
    for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
        Attendee a;
        a.url = text(icalproperty_get_attendee(p));
        if (icalparameter *cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
            a.name = text(icalparameter_get_cn(cn));
        e.base.attendees.append(a);
    }

    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        e.recurrenceId = toSeconds(zoned(p, icalproperty_get_recurrenceid(p), root));
    } else {
        if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
            e.rrule = icalproperty_get_rrule(p);
            e.recurring = true;
            if (!icaltime_is_null_time(e.rrule.until)) {
                icaltimetype until = e.rrule.until;
                if (!icaltime_is_utc(until) && !until.is_date)
                    until.zone = e.dtstart.zone;
                e.until = toSeconds(until) + (until.is_date ? 24 * 3600 : 0);
            }
        }
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rd = icalproperty_get_rdate(p);
            const icaltimetype t = icaltime_is_null_time(rd.time) ? rd.period.start : rd.time;
            if (!icaltime_is_null_time(t)) {
                e.rdates.append(zoned(p, t, root));
                e.recurring = true;
            }
        }
        for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
            e.exdates.insert(toSeconds(zoned(p, icalproperty_get_exdate(p), root)));
    }
    out.append(std::move(e));
}

void parseFile(const QByteArray &path, ParsedFile &file)
{
    file.entries.clear();
    file.root.reset();
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    file.root.reset(icalparser_parse_string(bytes.constData()));
    icalcomponent *root = file.root.get();
    if (!root)
        return;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        readEvent(root, nullptr, file.entries);
        return;
    }
    // A file may hold several calendars one after another (icalparser wraps them in XROOT).
    for (icalcomponent *cal = icalcomponent_isa(root) == ICAL_XROOT_COMPONENT
                                  ? icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT)
                                  : root;
         cal; cal = icalcomponent_isa(root) == ICAL_XROOT_COMPONENT
                        ? icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)
                        : nullptr) {
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
            readEvent(ev, cal, file.entries);
    }
}

bool overlaps(qint64 start, qint64 length, qint64 from, qint64 to)
{
    const qint64 end = start + length;
    if (length == 0)
        return start >= from && start < to;
    return start < to && end > from;
}

} // namespace

struct CalendarStore::Impl {
    QString root;
    QMutex mutex;
    std::map<QByteArray, ParsedFile> files; // ordered by path: a stable "store order"
    std::set<QString> ownAddresses;      // lower case
    // Overridden occurrences by UID (the original start of each).
    QHash<QString, std::set<qint64>> overridden;

    // Every "*.ics" below `dir` with its size and time of change: one stat per file,
    // since a check runs every 30 s over possibly thousands of files.
    static void walk(const QByteArray &dir, int depth, std::vector<std::pair<QByteArray, struct stat>> &out)
    {
        if (depth > 16)
            return;
        DIR *d = ::opendir(dir.constData());
        if (!d)
            return;
        while (const dirent *e = ::readdir(d)) {
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            const QByteArray path = dir + '/' + name;
            struct stat st;
            if (::fstatat(dirfd(d), name, &st, 0) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                walk(path, depth + 1, out);
            else if (S_ISREG(st.st_mode) && path.endsWith(".ics"))
                out.emplace_back(path, st);
        }
        ::closedir(d);
    }

    void refresh()
    {
        std::vector<std::pair<QByteArray, struct stat>> found;
        walk(QFile::encodeName(root), 0, found);
        std::set<QByteArray> seen;
        bool changed = false;
        for (const auto &[path, st] : found) {
            seen.insert(path);
            ParsedFile &file = files[path];
            const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            if (file.size == qint64(st.st_size) && file.modified == modified)
                continue;
            file.size = st.st_size;
            file.modified = modified;
            parseFile(path, file);
            changed = true;
        }
        for (auto i = files.begin(); i != files.end();) {
            if (!seen.count(i->first)) {
                i = files.erase(i);
                changed = true;
            } else {
                ++i;
            }
        }
        if (changed) {
            overridden.clear();
            for (const auto &[path, file] : files)
                for (const Entry &e : file.entries)
                    if (e.recurrenceId)
                        overridden[e.uid].insert(*e.recurrenceId);
        }
    }

    Event occurrence(const Entry &e, qint64 start) const
    {
        Event ev = e.base;
        ev.start = QDateTime::fromSecsSinceEpoch(start);
        ev.end = QDateTime::fromSecsSinceEpoch(start + e.length);
        for (Attendee &a : ev.attendees) {
            QString address = a.url;
            if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                address = address.mid(7);
            a.self = ownAddresses.count(address.toLower()) > 0;
        }
        return ev;
    }

    // Starts of the series (DTSTART, RDATEs, the rule; EXDATEs removed) in [from, to).
    static std::vector<qint64> seriesStarts(const Entry &e, qint64 from, qint64 to)
    {
        std::set<qint64> starts;
        auto take = [&](qint64 start) {
            if (start >= from && start < to && !e.exdates.count(start))
                starts.insert(start);
        };
        take(e.startSecs); // DTSTART is itself the first occurrence
        for (const icaltimetype &rd : e.rdates)
            take(toSeconds(rd));
        if (e.rrule.freq != ICAL_NO_RECURRENCE && !(e.until && *e.until < from)) {
            if (icalrecur_iterator *it = icalrecur_iterator_new(e.rrule, e.dtstart)) {
                // Jump close to the span instead of walking from the first occurrence;
                // not possible with COUNT, whose occurrences are counted from the start.
                if (e.rrule.count == 0 && from - 1 > e.startSecs)
                    icalrecur_iterator_set_start(it, wallTime(from - 1, e.dtstart));
                for (int guard = 0; guard < 100000; ++guard) {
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
            }
        }
        return {starts.begin(), starts.end()};
    }

    void expand(const Entry &e, qint64 from, qint64 to, QList<std::pair<qint64, Event>> &out) const
    {
        const qint64 lo = from - e.length; // an occurrence starting after this may still overlap
        if (lo < e.cacheFrom || to > e.cacheTo) {
            constexpr qint64 day = 24 * 3600;
            e.cacheFrom = lo - 2 * day;
            e.cacheTo = to + 14 * day;
            e.cachedStarts = seriesStarts(e, e.cacheFrom, e.cacheTo);
        }
        const std::set<qint64> *moved = nullptr;
        if (auto i = overridden.constFind(e.uid); i != overridden.constEnd())
            moved = &*i;
        for (auto i = std::lower_bound(e.cachedStarts.begin(), e.cachedStarts.end(), lo);
             i != e.cachedStarts.end() && *i < to; ++i) {
            if (moved && moved->count(*i))
                continue; // replaced by its override
            if (overlaps(*i, e.length, from, to))
                out.append({*i, occurrence(e, *i)});
        }
    }
};

CalendarStore::CalendarStore(QString root) : d(std::make_unique<Impl>())
{
    d->root = std::move(root);
}

CalendarStore::~CalendarStore() = default;

void CalendarStore::setOwnAddresses(const QStringList &addresses)
{
    QMutexLocker lock(&d->mutex);
    d->ownAddresses.clear();
    for (const QString &a : addresses)
        d->ownAddresses.insert(a.trimmed().toLower());
}

QList<Event> CalendarStore::events(const QDateTime &fromTime, const QDateTime &toTime)
{
    QMutexLocker lock(&d->mutex);
    d->refresh();
    const qint64 from = fromTime.toSecsSinceEpoch(), to = toTime.toSecsSinceEpoch();
    QList<std::pair<qint64, Event>> found;
    for (const auto &[path, file] : d->files) {
        for (const Entry &e : file.entries) {
            if (e.cancelled)
                continue;
            if (e.recurrenceId || !e.recurring) {
                if (overlaps(e.startSecs, e.length, from, to))
                    found.append({e.startSecs, d->occurrence(e, e.startSecs)});
            } else {
                d->expand(e, from, to, found);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Event> result;
    result.reserve(found.size());
    for (auto &f : found)
        result.append(std::move(f.second));
    return result;
}

} // namespace harklog::calendar
