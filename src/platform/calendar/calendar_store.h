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
// are left out. Safe to call from any one thread at a time (it locks).
class CalendarStore {
public:
    explicit CalendarStore(QString root);
    ~CalendarStore();

    // Attendee addresses that are the user (without "mailto:", any case).
    void setOwnAddresses(const QStringList &addresses);

    // Every occurrence that overlaps [from, to], ordered by start (then by file).
    QList<Event> events(const QDateTime &from, const QDateTime &to);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace harklog::calendar
