// One 30 s calendar check over a folder of 5,000 events (a quarter recurring),
// laid out one file per event as calendar sync tools write them.
#include "capture/calendar_link.h"
#include "platform/calendar/calendar_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

// Formats an instant as an iCalendar UTC time, for example 20250102T030405Z.
static QByteArray stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = 5000;
    QTemporaryDir dir;
    // A fixed seed, so the spread of offsets from `now` is the same in every run.
    QRandomGenerator rng(42);
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray zones[] = {"Asia/Tokyo", "America/New_York", "Europe/Berlin"};
    for (int i = 0; i < total; ++i) {
        // Every fourth event recurs, which makes 1250 of the 5000.
        const bool recurring = i % 4 == 0;
        QByteArray ev = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n";
        ev += "UID:event-" + QByteArray::number(i) + "@bench\r\nSUMMARY:Meeting " + QByteArray::number(i) + "\r\n";
        if (recurring) {
            // Series that began up to two years ago, in several zones and rules.
            const QDateTime first = now.addDays(-int(rng.bounded(730))).addSecs(qint64(rng.bounded(86400)));
            const QByteArray zone = zones[i % 3];
            // Converting to the zone keeps the same instant, so DTSTART with a TZID carries that
            // zone's local wall time.
            const QDateTime local = first.toTimeZone(QTimeZone(zone));
            ev += "DTSTART;TZID=" + zone + ":" + local.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
            ev += "DURATION:PT30M\r\n";
            static const char *rules[] = {"FREQ=DAILY", "FREQ=WEEKLY;BYDAY=MO,WE,FR", "FREQ=WEEKLY;INTERVAL=2",
                                          "FREQ=MONTHLY;BYDAY=1TU", "FREQ=DAILY;COUNT=400"};
            // Recurring events have i = 0, 4, 8, …, so i / 4 counts 0, 1, 2, … and cycles through
            // all five rules. For example, i = 4 gets rule 1 in zones[1].
            ev += QByteArray("RRULE:") + rules[(i / 4) % 5] + "\r\n";
            // Half the recurring events (i divisible by 8) drop the occurrence one week after the
            // first.
            if (i % 8 == 0)
                ev += "EXDATE;TZID=" + zone + ":" + local.addDays(7).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1()
                    + "\r\n";
        } else {
            // One-off events fall anywhere from a year before to a year after now, and each lasts
            // one hour.
            const QDateTime start = now.addSecs(qint64(rng.bounded(2 * 365 * 86400)) - 365 * 86400);
            ev += "DTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(start.addSecs(3600)) + "\r\n";
        }
        // Every third event carries a meeting link, which isOnlineMeeting can pick up.
        if (i % 3 == 0)
            ev += "URL:https://zoom.us/j/" + QByteArray::number(i) + "\r\n";
        ev += "DESCRIPTION:Agenda for the meeting\\nand notes\r\nATTENDEE;CN=Person:mailto:p" + QByteArray::number(i)
            + "@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        // Spreads the files over four calendar folders, cal0 to cal3.
        const QString folder = dir.filePath(QStringLiteral("account/cal%1").arg(i % 4));
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/event-%1.ics").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(ev);
    }

    calendar::CalendarStore store(dir.path());
    // The work of one check: read what changed, find the span's events, pick the meetings due.
    auto check = [&](const QDateTime &at) {
        int due = 0;
        for (const calendar::Event &e : store.events(at, at.addSecs(120))) {
            const double d = at.msecsTo(e.start) / 1000.0;
            if (!e.allDay && CalendarLink::isOnlineMeeting(e) && d <= 70 && d > -60)
                (void)CalendarLink::meetingKey(e), ++due;
        }
        return due;
    };
    QElapsedTimer t;
    t.start();
    // Timed on its own as the cold check, because the first call reads every file.
    check(now);
    const double cold = t.nsecsElapsed() / 1e6;
    std::vector<double> times;
    // Sixty checks 30 s apart, covering half an hour as the 30 s timer would.
    for (int i = 0; i < 60; ++i) {
        const QDateTime at = now.addSecs(30 * i);
        t.restart();
        check(at);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());

    // The same folder with a link to "/" beside the calendars: the search
    // for files ends at its own budget and the events are still found.
    if (!QFile::link(QStringLiteral("/"), dir.filePath(QStringLiteral("account/everything"))))
        return 1;
    calendar::CalendarStore linked(dir.path());
    // Left untimed, so the timings below measure repeat checks only.
    linked.events(now, now.addSecs(120)); // the first look parses every file
    std::vector<double> linkedTimes;
    int linkedDue = 0;
    for (int i = 0; i < 10; ++i) {
        t.restart();
        linkedDue = 0;
        for (const calendar::Event &e : linked.events(now, now.addSecs(120)))
            linkedDue += e.title.has_value();
        linkedTimes.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(linkedTimes.begin(), linkedTimes.end());
    int plainDue = 0;
    // The same count from the store without the link, as the reference for the "found" ratio.
    for (const calendar::Event &e : store.events(now, now.addSecs(120)))
        plainDue += e.title.has_value();

    std::printf("events: %d (%d recurring), %zu checks\n", total, total / 4, times.size());
    std::printf("first: %.1f ms (parsing every file, on a worker thread)\n", cold);
    std::printf("median: %.2f ms per check (target < 50 ms)\n", times[times.size() / 2]);
    std::printf("max: %.2f ms per check\n", times.back());
    std::printf("linked median: %.1f ms per check with a link to / (target < 1000 ms)\n",
                linkedTimes[linkedTimes.size() / 2]);
    std::printf("linked found: %.2f of the events, with a link to / (target 1.00)\n",
                plainDue ? double(linkedDue) / plainDue : 1.0);
    return 0;
}
