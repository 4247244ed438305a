#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace harklog::calendar {

struct Attendee {
    QString name;         // CN, empty when the calendar gives none
    QString url;          // as written, e.g. "mailto:someone@example.com"
    bool self = false;    // the user's own entry
};

// One occurrence of a calendar event.
struct Event {
    QString identifier;              // UID; the same for every occurrence of a series; empty when none
    std::optional<QString> title;    // SUMMARY; absent when the event has none
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString location;
    QString notes;                   // DESCRIPTION
    QString url;                     // URL
    QList<Attendee> attendees;
};

// The iCalendar files (*.ics, any depth) under one folder, as sync tools lay
// them out: recurrences with their exceptions (EXDATE, RDATE, RECURRENCE-ID
// overrides), time zones, floating times as local time, all-day events.
// Files are parsed once and read again only when they change. Cancelled events
// are left out. Calendars come from other people: each look ends within its
// budget (files not read by then are read at a later look; series not expanded
// by then are left out of that look), links that loop are followed once, and
// a file larger than a calendar ever is, or not a regular file, is skipped.
// Finding the files has a budget of its own (entries and time), so a link to
// "/" ends the search early and the calendars found by then are still read.
// Safe to call from any thread (a look locks the store for its budget).
class CalendarStore {
public:
    explicit CalendarStore(QString root, int budgetMs = 3000);
    ~CalendarStore();

    // Ends a running look at once and makes every later one return nothing:
    // for quitting, which must not wait for the calendars.
    void cancel();

    // Attendee addresses that are the user (without "mailto:", any case). A
    // calendar named after an e-mail address (an exported primary calendar's
    // X-WR-CALNAME) adds that address for its own events.
    void setOwnAddresses(const QStringList &addresses);

    // Every occurrence that overlaps [from, to], ordered by start (then by file).
    QList<Event> events(const QDateTime &from, const QDateTime &to);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace harklog::calendar
