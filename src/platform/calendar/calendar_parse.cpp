#include "calendar_parse.h"

#include "common/fileio.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace harklog::calendar::detail {

namespace {

// Seconds since 1970 (UTC) of a local wall-clock time.
qint64 localSeconds(const icaltimetype &t)
{
    const QDate date(t.year, t.month, t.day);
    const QTime time = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second);
    return QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch();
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

// A VEVENT's start, and its length from DTEND, DURATION or its all-day form.
bool readTimes(icalcomponent *ev, icalcomponent *root, Entry &e)
{
    icalproperty *startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return false;
    e.dtstart = zoned(startProp, icalproperty_get_dtstart(startProp), root);
    if (icaltime_is_null_time(e.dtstart) || !icaltime_is_valid_time(e.dtstart))
        return false;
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
    return true;
}

// Identifier, title, place, notes, link and attendees.
void readFields(icalcomponent *ev, Entry &e)
{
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
}

// The rule, extra dates and removed dates of a series; or, on an override,
// which occurrence it replaces.
void readRecurrence(icalcomponent *ev, icalcomponent *root, Entry &e)
{
    if (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        e.recurrenceId = toSeconds(zoned(p, icalproperty_get_recurrenceid(p), root));
        return;
    }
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

// The calendar's name (X-WR-CALNAME) when it is one e-mail address, in lower
// case; empty otherwise.
QString calendarAddress(icalcomponent *cal)
{
    for (icalproperty *p = icalcomponent_get_first_property(cal, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(cal, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(p);
        if (!name || qstricmp(name, "X-WR-CALNAME") != 0)
            continue;
        QString value = text(icalproperty_get_x(p)).trimmed().toLower();
        if (value.startsWith(QLatin1String("mailto:")))
            value = value.mid(7);
        const qsizetype at = value.indexOf(u'@');
        const bool address = at > 0 && at == value.lastIndexOf(u'@') && at < value.size() - 1
            && std::none_of(value.begin(), value.end(), [](QChar c) { return c.isSpace() || c == u'<' || c == u','; });
        return address ? value : QString();
    }
    return {};
}

void readEvent(icalcomponent *ev, icalcomponent *root, QList<Entry> &out, const QString &ownerAddress = {})
{
    if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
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
    Entry e;
    if (!readTimes(ev, root, e))
        return;
    readFields(ev, e);
    readRecurrence(ev, root, e);
    e.calendarAddress = ownerAddress;
    out.append(std::move(e));
}

// Real time zones change their offsets at most a few times a year. A zone
// whose rule repeats more often (or within the day) would have
// libical expand its changes for every second since its start: it is dropped,
// and its name then falls back to the system's zone of that name.
void dropRunawayZones(icalcomponent *calendar)
{
    std::vector<icalcomponent *> runaway;
    for (icalcomponent *zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        bool bad = false;
        for (icalcomponent *part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part && !bad;
             part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            for (icalproperty *p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p && !bad;
                 p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype rule = icalproperty_get_rrule(p);
                bad = (rule.freq != ICAL_YEARLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE)
                    || rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX
                    || rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;
            }
        }
        if (bad)
            runaway.push_back(zone);
    }
    for (icalcomponent *zone : runaway) {
        icalcomponent_remove_component(calendar, zone);
        icalcomponent_free(zone);
    }
}

} // namespace

qint64 utcFieldSeconds(const icaltimetype &t)
{
    const QTime time = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, t.second);
    return QDateTime(QDate(t.year, t.month, t.day), time, Qt::UTC).toSecsSinceEpoch();
}

// UTC, in its zone, or (floating and dates) local. libical's own conversion
// to time_t gives up on years far from ours: it converts the fields to UTC,
// and they are counted here.
qint64 toSeconds(const icaltimetype &t)
{
    if (t.is_date)
        return localSeconds(t);
    if (icaltime_is_utc(t))
        return utcFieldSeconds(t);
    if (t.zone) {
        icaltimetype u = t;
        icaltimezone_convert_time(&u, const_cast<icaltimezone *>(t.zone), icaltimezone_get_utc_timezone());
        return utcFieldSeconds(u);
    }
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

void parseFile(const QByteArray &path, ParsedFile &file)
{
    file.entries.clear();
    file.root.reset();
    const auto bytes = fileio::readBytes(QFile::decodeName(path), maxFileBytes);
    if (!bytes)
        return;
    file.root.reset(icalparser_parse_string(bytes->constData()));
    icalcomponent *root = file.root.get();
    if (!root)
        return;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        readEvent(root, nullptr, file.entries);
        return;
    }
    // A file may hold several calendars one after another (icalparser wraps them in XROOT).
    const bool several = icalcomponent_isa(root) == ICAL_XROOT_COMPONENT;
    for (icalcomponent *cal = several ? icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT) : root; cal;
         cal = several ? icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT) : nullptr) {
        dropRunawayZones(cal);
        const QString owner = calendarAddress(cal);
        for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
            readEvent(ev, cal, file.entries, owner);
    }
}

} // namespace harklog::calendar::detail
