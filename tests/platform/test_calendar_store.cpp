// The iCalendar folder read with libical: recurrences, exceptions, zones, floating and all-day times.
#include "test_env.h"

#include "platform/calendar/calendar_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace harklog;
using calendar::CalendarStore;
using calendar::Event;

namespace {

// Wraps a body of VEVENT or VTIMEZONE lines in the calendar header and footer, so each test writes
// only the part it cares about, with plain "\n" line ends.
QByteArray vcalendar(const QByteArray &body)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
    // Replacing every LF with CRLF turns the header's existing CRLF into CR CR LF, and the second
    // replace folds that back. For example "VERSION:2.0\r\n" becomes "\r\r\n" and then "\r\n"
    // again, while "UID:u1\n" becomes "UID:u1\r\n". The result has CRLF line ends throughout.
    return text.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
}

// Creates the parent folders first, so tests can write nested paths such as
// account/calendar/e.ics. A failing QVERIFY here returns only from this helper, not from the
// calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a UTC time on a whole minute with zero seconds; tests add seconds with addSecs where they
// need them.
QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Renders each event as its UTC start in ISO form, a space, and its title, or "-" when there is
// none. One QStringList comparison then checks times, titles, count and order together. For
// example, a 10:00 Tokyo event titled Local gives "2025-06-02T01:00:00Z Local".
QStringList starts(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events)
        out << e.start.toUTC().toString(Qt::ISODate) + u' ' + e.title.value_or(QStringLiteral("-"));
    return out;
}

// Counts events whose title equals the given UTF-8 text. An event with no title never matches,
// because an empty std::optional never compares equal to a value.
qsizetype titled(const QList<Event> &events, const char *title)
{
    return std::count_if(events.begin(), events.end(),
                         [&](const Event &e) { return e.title == QString::fromUtf8(title); });
}

} // namespace

// Each test writes its .ics files under its own subfolder of the shared temporary folder, and
// builds a CalendarStore on that subfolder only, so no test sees another's files.
class TestCalendarStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Each row is one calendar file, a span from..to and the expected rendered occurrences in
    // start order. An occurrence counts when it overlaps the span, and merely touching an edge
    // does not count.
    void occurrences_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("utc") << vcalendar("BEGIN:VEVENT\nUID:u1\nSUMMARY:Sync\nDTSTART:20250602T010000Z\n"
                                          "DTEND:20250602T013000Z\nEND:VEVENT\n")
                             << utc(2025, 6, 2, 0, 0) << utc(2025, 6, 2, 2, 0)
                             << QStringList{"2025-06-02T01:00:00Z Sync"};
        // Floating: 10:00 wherever the user is (Asia/Tokyo in tests, +09:00).
        QTest::newRow("floating is local") << vcalendar("BEGIN:VEVENT\nUID:f\nSUMMARY:Local\nDTSTART:20250602T100000\n"
                                                        "DTEND:20250602T110000\nEND:VEVENT\n")
                                           << utc(2025, 6, 2, 0, 0) << utc(2025, 6, 2, 2, 0)
                                           << QStringList{"2025-06-02T01:00:00Z Local"};
        // New York is on daylight time (UTC−4) in June, so 09:00 there is 13:00Z. DURATION:PT1H
        // gives the end in place of a DTEND.
        QTest::newRow("system zone by name")
            << vcalendar("BEGIN:VEVENT\nUID:ny\nSUMMARY:NY\nDTSTART;TZID=America/New_York:20250602T090000\n"
                         "DURATION:PT1H\nEND:VEVENT\n")
            << utc(2025, 6, 2, 12, 0) << utc(2025, 6, 2, 14, 0) << QStringList{"2025-06-02T13:00:00Z NY"};
        // The file's own VTIMEZONE fixes the offset at +05:00, so 10:00 Office Time is 05:00Z,
        // inside the 04:00–06:00Z span. The store must resolve the TZID from the file, since no
        // system zone has that name.
        QTest::newRow("zone defined in the file")
            << vcalendar("BEGIN:VTIMEZONE\nTZID:Office Time\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                         "TZOFFSETFROM:+0500\nTZOFFSETTO:+0500\nEND:STANDARD\nEND:VTIMEZONE\n"
                         "BEGIN:VEVENT\nUID:z\nSUMMARY:Office\nDTSTART;TZID=Office Time:20250602T100000\n"
                         "DTEND;TZID=Office Time:20250602T103000\nEND:VEVENT\n")
            << utc(2025, 6, 2, 4, 0) << utc(2025, 6, 2, 6, 0) << QStringList{"2025-06-02T05:00:00Z Office"};
        // A daily meeting that began long ago, in New York across a DST change.
        QTest::newRow("daily since years, zoned")
            << vcalendar("BEGIN:VEVENT\nUID:d\nSUMMARY:Daily\nDTSTART;TZID=America/New_York:20210104T090000\n"
                         "DTEND;TZID=America/New_York:20210104T091500\nRRULE:FREQ=DAILY\nEND:VEVENT\n")
            << utc(2025, 6, 2, 12, 0) << utc(2025, 6, 2, 14, 0) << QStringList{"2025-06-02T13:00:00Z Daily"};
        // The series starts Monday 2 January 2023. In the span from Sunday 1 to Friday 6 June
        // 2025, BYDAY=MO,WE gives Monday 2 and Wednesday 4 June. Friday 6 at 00:00 is the span's
        // end.
        QTest::newRow("weekly by day")
            << vcalendar("BEGIN:VEVENT\nUID:w\nSUMMARY:Weekly\nDTSTART:20230102T010000Z\nDTEND:20230102T020000Z\n"
                         "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\nEND:VEVENT\n")
            << utc(2025, 6, 1, 0, 0) << utc(2025, 6, 6, 0, 0)
            << QStringList{"2025-06-02T01:00:00Z Weekly", "2025-06-04T01:00:00Z Weekly"};
        // Weekly from 5 May gives 5, 12 and 19 May. The span runs to 30 June, so a fourth
        // occurrence on 26 May would show if COUNT were ignored.
        QTest::newRow("count ends the series")
            << vcalendar("BEGIN:VEVENT\nUID:c\nSUMMARY:Thrice\nDTSTART:20250505T010000Z\nDTEND:20250505T020000Z\n"
                         "RRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n")
            << utc(2025, 5, 1, 0, 0) << utc(2025, 6, 30, 0, 0)
            << QStringList{"2025-05-05T01:00:00Z Thrice", "2025-05-12T01:00:00Z Thrice", "2025-05-19T01:00:00Z Thrice"};
        // UNTIL is inclusive: the 6 May 01:00 occurrence equals UNTIL and is kept, so the series
        // has exactly two occurrences.
        QTest::newRow("until ends the series")
            << vcalendar("BEGIN:VEVENT\nUID:un\nSUMMARY:Until\nDTSTART:20250505T010000Z\nDTEND:20250505T020000Z\n"
                         "RRULE:FREQ=DAILY;UNTIL=20250506T010000Z\nEND:VEVENT\n")
            << utc(2025, 5, 1, 0, 0) << utc(2025, 6, 30, 0, 0)
            << QStringList{"2025-05-05T01:00:00Z Until", "2025-05-06T01:00:00Z Until"};
        // COUNT=3 gives 2, 3 and 4 June. EXDATE drops 3 June, and RDATE adds 10 June at 05:00,
        // beyond the rule's three, with the event's own title.
        QTest::newRow("exdate and rdate")
            << vcalendar("BEGIN:VEVENT\nUID:x\nSUMMARY:Ex\nDTSTART:20250602T010000Z\nDTEND:20250602T020000Z\n"
                         "RRULE:FREQ=DAILY;COUNT=3\nEXDATE:20250603T010000Z\nRDATE:20250610T050000Z\nEND:VEVENT\n")
            << utc(2025, 6, 1, 0, 0) << utc(2025, 6, 30, 0, 0)
            << QStringList{"2025-06-02T01:00:00Z Ex", "2025-06-04T01:00:00Z Ex", "2025-06-10T05:00:00Z Ex"};
        // The override replaces its occurrence, in its own time and with its own title.
        QTest::newRow("recurrence-id override")
            << vcalendar("BEGIN:VEVENT\nUID:o\nSUMMARY:Standup\nDTSTART:20250602T010000Z\nDTEND:20250602T011500Z\n"
                         "RRULE:FREQ=DAILY;COUNT=3\nEND:VEVENT\n"
                         "BEGIN:VEVENT\nUID:o\nRECURRENCE-ID:20250603T010000Z\nSUMMARY:Moved\n"
                         "DTSTART:20250603T060000Z\nDTEND:20250603T061500Z\nEND:VEVENT\n")
            << utc(2025, 6, 1, 0, 0) << utc(2025, 6, 30, 0, 0)
            << QStringList{"2025-06-02T01:00:00Z Standup", "2025-06-03T06:00:00Z Moved",
                           "2025-06-04T01:00:00Z Standup"};
        // A cancelled occurrence comes as a cancelled override: that occurrence is gone.
        QTest::newRow("cancelled override removes its occurrence")
            << vcalendar("BEGIN:VEVENT\nUID:co\nSUMMARY:Standup\nDTSTART:20250602T010000Z\nDTEND:20250602T011500Z\n"
                         "RRULE:FREQ=DAILY;COUNT=3\nEND:VEVENT\n"
                         "BEGIN:VEVENT\nUID:co\nRECURRENCE-ID:20250603T010000Z\nSTATUS:CANCELLED\nSUMMARY:Standup\n"
                         "DTSTART:20250603T010000Z\nDTEND:20250603T011500Z\nEND:VEVENT\n")
            << utc(2025, 6, 1, 0, 0) << utc(2025, 6, 30, 0, 0)
            << QStringList{"2025-06-02T01:00:00Z Standup", "2025-06-04T01:00:00Z Standup"};
        // A single event marked CANCELLED yields nothing, even though it lies fully inside the
        // span.
        QTest::newRow("cancelled left out")
            << vcalendar("BEGIN:VEVENT\nUID:cx\nSUMMARY:Off\nSTATUS:CANCELLED\nDTSTART:20250602T010000Z\n"
                         "DTEND:20250602T020000Z\nEND:VEVENT\n")
            << utc(2025, 6, 2, 0, 0) << utc(2025, 6, 2, 3, 0) << QStringList{};
        // The event ends at 01:00, exactly where the span starts, so it is excluded.
        QTest::newRow("touching the span is no overlap")
            << vcalendar("BEGIN:VEVENT\nUID:t\nSUMMARY:Before\nDTSTART:20250602T000000Z\nDTEND:20250602T010000Z\n"
                         "END:VEVENT\n")
            << utc(2025, 6, 2, 1, 0) << utc(2025, 6, 2, 2, 0) << QStringList{};
    }
    // Runs each row of occurrences_data against a fresh store.
    void occurrences()
    {
        QFETCH(QByteArray, ics);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, expected);
        // The root is named after the row's data tag, so rows never share files. The event sits in
        // a cal subfolder, which checks that files below the root are found.
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        writeFile(root + QStringLiteral("/cal/event.ics"), ics);
        CalendarStore store(root);
        QCOMPARE(starts(store.events(from, to)), expected);
    }

    // An all-day event given as a bare DATE with no DTEND is expected to cover one whole local
    // day, from local midnight to the next local midnight.
    void allDayEvent()
    {
        const QString root = m_dir.filePath(QStringLiteral("allday"));
        writeFile(root + QStringLiteral("/a.ics"),
                  vcalendar("BEGIN:VEVENT\nUID:a\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20250602\nEND:VEVENT\n"));
        CalendarStore store(root);
        // 03:00–04:00Z is midday in the test zone (+09:00), well inside the local day of 2 June.
        const auto events = store.events(utc(2025, 6, 2, 3, 0), utc(2025, 6, 2, 4, 0));
        QCOMPARE(events.size(), 1);
        QVERIFY(events[0].allDay);
        // Start and end are compared as local times, not UTC, so an all-day event stays on its
        // calendar date in any zone.
        QCOMPARE(events[0].start, QDateTime(QDate(2025, 6, 2), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(events[0].end, QDateTime(QDate(2025, 6, 3), QTime(0, 0), Qt::LocalTime));
    }

    // Checks how the text fields and attendees map onto Event. A second VEVENT with no UID or
    // SUMMARY must still be returned.
    void fieldsAndAttendees()
    {
        const QString root = m_dir.filePath(QStringLiteral("fields"));
        writeFile(root + QStringLiteral("/f.ics"),
                  vcalendar("BEGIN:VEVENT\nUID:id-1\nSUMMARY:週次定例\nDTSTART:20250602T010000Z\n"
                            "DTEND:20250602T020000Z\nLOCATION:Room 3\nDESCRIPTION:Agenda\\nline 2\n"
                            "URL:https://zoom.us/j/1\nATTENDEE;CN=Aki Sato:mailto:aki@example.com\n"
                            "ATTENDEE:mailto:bo@example.com\nATTENDEE;CN=Me:mailto:Me@Example.com\nEND:VEVENT\n"
                            "BEGIN:VEVENT\nDTSTART:20250602T013000Z\nDTEND:20250602T014000Z\nEND:VEVENT\n"));
        CalendarStore store(root);
        store.setOwnAddresses({QStringLiteral("me@example.com")});
        const auto events = store.events(utc(2025, 6, 2, 0, 0), utc(2025, 6, 2, 3, 0));
        // The titled event at 01:00 comes first and the bare one at 01:30 second, so results are
        // ordered by start.
        QCOMPARE(events.size(), 2);
        const Event &e = events[0];
        QCOMPARE(e.identifier, QStringLiteral("id-1"));
        QCOMPARE(e.title, std::optional<QString>(QStringLiteral("週次定例")));
        QCOMPARE(e.location, QStringLiteral("Room 3"));
        // The DESCRIPTION holds the iCalendar escape backslash-n (written "\\n" in C++), which is
        // expected to come back as a real newline.
        QCOMPARE(e.notes, QStringLiteral("Agenda\nline 2"));
        QCOMPARE(e.url, QStringLiteral("https://zoom.us/j/1"));
        QCOMPARE(e.attendees.size(), 3);
        QCOMPARE(e.attendees[0].name, QStringLiteral("Aki Sato"));
        QCOMPARE(e.attendees[0].url, QStringLiteral("mailto:aki@example.com"));
        // An attendee without a CN parameter has an empty name rather than, say, its address.
        QVERIFY(e.attendees[1].name.isEmpty());
        QVERIFY(!e.attendees[0].self && !e.attendees[1].self && e.attendees[2].self);
        // The event with no UID gets an empty identifier, and with no SUMMARY the title is empty
        // rather than "".
        QVERIFY(events[1].identifier.isEmpty());
        QVERIFY(!events[1].title);
    }

    // Calendars come from other people. Each hostile folder below sits beside a
    // healthy file: the check ends (a hang fails through the test's time-out),
    // its occurrence is not lost, and no file is read twice.
    void hostileCalendars_data()
    {
        // Each kind selects which hostile content hostileCalendars writes beside the healthy file.
        QTest::addColumn<QString>("kind");
        QTest::newRow("zone with a sub-daily rule") << "zone";
        QTest::newRow("series from the year 1, every second") << "dense";
        QTest::newRow("thousands of dense series") << "thousands";
        QTest::newRow("links that loop") << "loops";
        QTest::newRow("FIFO, /dev/zero and a huge file") << "special";
    }

    void hostileCalendars()
    {
        QFETCH(QString, kind);
        const QString root = m_dir.filePath(QStringLiteral("hostile-") + kind);
        // The span is two minutes, 01:00–01:02Z. The healthy event starts at 01:01, so it must
        // appear once.
        const QDateTime from = utc(2025, 6, 2, 1, 0), to = from.addSecs(120);
        writeFile(root + QStringLiteral("/healthy/h.ics"),
                  vcalendar("BEGIN:VEVENT\nUID:h\nSUMMARY:Healthy\nDTSTART:20250602T010100Z\n"
                            "DTEND:20250602T013000Z\nEND:VEVENT\n"));
        // Stays zero for every kind except dense, and zero skips the Dense checks below.
        int denseExpected = 0;
        if (kind == u"zone") {
            // The zone's STANDARD part repeats every second from the year 1. Resolving the event's
            // time through this zone naively would walk that rule up to 2025.
            writeFile(root + QStringLiteral("/zone.ics"),
                      vcalendar("BEGIN:VTIMEZONE\nTZID:Evil\nBEGIN:STANDARD\nDTSTART:00010101T000000\n"
                                "RRULE:FREQ=SECONDLY\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:STANDARD\n"
                                "END:VTIMEZONE\nBEGIN:VEVENT\nUID:z\nSUMMARY:Zoned\n"
                                "DTSTART;TZID=Evil:20250602T030000\nDURATION:PT1H\nEND:VEVENT\n"));
        } else if (kind == u"dense") {
            // A series starting at 00:00:03 in the year 1, repeating every 7 seconds, each
            // occurrence lasting one second.
            writeFile(root + QStringLiteral("/dense.ics"),
                      vcalendar("BEGIN:VEVENT\nUID:d\nSUMMARY:Dense\nDTSTART:00010101T000003Z\n"
                                "DURATION:PT1S\nRRULE:FREQ=SECONDLY;INTERVAL=7\nEND:VEVENT\n"));
            denseExpected = 17; // every 7 s from 01:00:01, in step with the series' start
        } else if (kind == u"thousands") {
            // Builds 3000 secondly series from the year 1. Their start seconds run from 10 to 59
            // (10 + i % 50, always two digits), and their intervals run from 1 to 7 (1 + i % 7).
            QByteArray body;
            for (int i = 0; i < 3000; ++i)
                body += "BEGIN:VEVENT\nUID:t" + QByteArray::number(i) + "\nSUMMARY:Dense\nDTSTART:00010101T0000"
                    + QByteArray::number(10 + i % 50) + "Z\nRRULE:FREQ=SECONDLY;INTERVAL=" + QByteArray::number(1 + i % 7)
                    + "\nEND:VEVENT\n";
            writeFile(root + QStringLiteral("/thousands.ics"), vcalendar(body));
        } else if (kind == u"loops") {
            // The first link points at its own folder, "up" at its parent, "root" at the root by
            // absolute path, and again.ics at the healthy file. Healthy is still expected exactly
            // once, so a file reached by several paths is read once.
            QVERIFY(QFile::link(QStringLiteral("."), root + QStringLiteral("/self")));
            QVERIFY(QFile::link(QStringLiteral(".."), root + QStringLiteral("/healthy/up")));
            QVERIFY(QFile::link(root, root + QStringLiteral("/healthy/root")));
            QVERIFY(QFile::link(root + QStringLiteral("/healthy/h.ics"), root + QStringLiteral("/again.ics")));
        } else if (kind == u"special") {
            // Opening a FIFO for reading blocks until some writer opens it, and none ever does
            // here.
            QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("/fifo.ics")).constData(), 0644) == 0);
            // /dev/zero never reaches end of file, so a reader that reads to the end would not
            // stop.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), root + QStringLiteral("/zero.ics")));
            QFile huge(root + QStringLiteral("/huge.ics"));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // 200 << 20 bytes is 200 MiB.
            QVERIFY(huge.resize(qint64(200) << 20)); // sparse: costs no disk
        }
        CalendarStore store(root);
        QElapsedTimer clock;
        clock.start();
        // Only this call is timed; building the store is outside the clock.
        const QList<Event> events = store.events(from, to);
        // Loosely: a check is meant to end well within its budget of a few seconds.
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(titled(events, "Healthy"), 1);
        // Starts at 01:00:01 + 7k fall before 01:02:00 for k = 0 to 16, since 7·16 = 112 s. The
        // next start, at 119 s, is exactly 01:02:00, which only touches the span's end. That gives
        // 17.
        if (denseExpected) {
            QCOMPARE(titled(events, "Dense"), denseExpected);
            // The first Dense event in the list is expected to be the earliest, which relies on
            // events coming back in start order.
            const auto first = std::find_if(events.begin(), events.end(), [](const Event &e) { return e.title == u"Dense"; });
            QCOMPARE(first->start, utc(2025, 6, 2, 1, 0).addSecs(1));
        }
        // A second check, with everything read already, also ends.
        QCOMPARE(titled(store.events(from, to), "Healthy"), 1);
    }

    // Links in the calendars folder lead to calendars kept elsewhere and are
    // followed; a link to "/" ends the search early, and the calendars found
    // by then are read within the reading budget (here a small one).
    void searchHasItsOwnBudget()
    {
        // The root and "elsewhere" are siblings, so anything found under elsewhere can only have
        // been reached through the links.
        const QString root = m_dir.filePath(QStringLiteral("linked/calendars"));
        const QString elsewhere = m_dir.filePath(QStringLiteral("linked/elsewhere"));
        auto event = [](const char *uid, const char *title) {
            return vcalendar(QByteArray("BEGIN:VEVENT\nUID:") + uid + "\nSUMMARY:" + title
                             + "\nDTSTART:20250602T010000Z\nDTEND:20250602T013000Z\nEND:VEVENT\n");
        };
        writeFile(root + QStringLiteral("/account/calendar/own.ics"), event("o", "Own"));
        writeFile(elsewhere + QStringLiteral("/single.ics"), event("s", "Linked file"));
        writeFile(elsewhere + QStringLiteral("/folder/inside.ics"), event("i", "Linked folder"));
        // A link to "/" would lead a search through the whole filesystem. The three calendars are
        // still expected to be found despite it.
        QVERIFY(QFile::link(QStringLiteral("/"), root + QStringLiteral("/everything")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/single.ics"), root + QStringLiteral("/single.ics")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/folder"), root + QStringLiteral("/shared")));
        // The second argument sets the reading budget for this store.
        CalendarStore store(root, 400);
        const QDateTime from = utc(2025, 6, 2, 0, 0), to = utc(2025, 6, 2, 3, 0);
        // Looks twice, so the second look, starting from whatever the first left behind, must meet
        // the same time limit and find the same three events.
        for (int look = 0; look < 2; ++look) {
            QElapsedTimer clock;
            clock.start();
            const QList<Event> events = store.events(from, to);
            // Loosely: the search's own budget is half a second.
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(titled(events, "Own"), 1);
            QCOMPARE(titled(events, "Linked file"), 1);
            QCOMPARE(titled(events, "Linked folder"), 1);
        }
    }

    // Quitting cancels a look that would otherwise take its whole (here: huge)
    // budget; a later look returns nothing at once. A hang fails through the time-out.
    void cancelEndsARunningLook()
    {
        // Holds 3000 series whose occurrences never fall in the span. The look is stopped only by
        // cancel() or by the budget.
        const QString root = m_dir.filePath(QStringLiteral("cancel"));
        QByteArray body;
        // Counted series with BY parts cannot be jumped: each walks from the year 1.
        for (int i = 0; i < 3000; ++i)
            body += "BEGIN:VEVENT\nUID:c" + QByteArray::number(i)
                + "\nDTSTART:00010101T000000Z\nRRULE:FREQ=SECONDLY;COUNT=900000000;BYSECOND=1\nEND:VEVENT\n";
        writeFile(root + QStringLiteral("/c.ics"), vcalendar(body));
        // The budget is 3,600,000, far longer than the test waits, so only cancel() can end the
        // look in time.
        CalendarStore store(root, 3600 * 1000);
        const QDateTime from = utc(2025, 6, 2, 1, 0);
        // Atomic because the worker thread writes it while this thread polls it.
        std::atomic_bool started{false};
        std::thread look([&] {
            started = true;
            (void)store.events(from, from.addSecs(120));
        });
        // Waits until the worker has begun, then 300 ms more, so cancel() lands in the middle of a
        // running look rather than before it.
        while (!started)
            QThread::msleep(10);
        QThread::msleep(300);
        // Called from a different thread than the one inside events(). join() returns only if that
        // look gives up.
        store.cancel();
        look.join();
        // After cancel(), a new look is expected to return nothing rather than start the long read
        // again.
        QVERIFY(store.events(from, from.addSecs(120)).isEmpty());
    }

    // Files anywhere below the folder; changes and removals show at the next look.
    void followsTheFolder()
    {
        // The event sits two folders deep, so the search must descend below the root.
        const QString root = m_dir.filePath(QStringLiteral("live"));
        const QString path = root + QStringLiteral("/account/calendar/e.ics");
        writeFile(path, vcalendar("BEGIN:VEVENT\nUID:l\nSUMMARY:First\nDTSTART:20250602T010000Z\n"
                                  "DTEND:20250602T020000Z\nEND:VEVENT\n"));
        // The text matches an event's opening line, but the file is not .ics. The first look shows
        // only First, so the file is not read as a calendar.
        writeFile(root + QStringLiteral("/notes.txt"), "BEGIN:VEVENT");
        CalendarStore store(root);
        const QDateTime from = utc(2025, 6, 2, 0, 0), to = utc(2025, 6, 2, 3, 0);
        QCOMPARE(starts(store.events(from, to)), QStringList{"2025-06-02T01:00:00Z First"});
        // Rewrites the same path with a new title and start. The next look must show the new
        // content, not a result kept from the first read.
        writeFile(path, vcalendar("BEGIN:VEVENT\nUID:l\nSUMMARY:Renamed event\nDTSTART:20250602T013000Z\n"
                                  "DTEND:20250602T020000Z\nEND:VEVENT\n"));
        QCOMPARE(starts(store.events(from, to)), QStringList{"2025-06-02T01:30:00Z Renamed event"});
        // Once the file is removed, its event must disappear at the next look.
        QFile::remove(path);
        QVERIFY(store.events(from, to).isEmpty());
        // A .ics file that does not parse contributes nothing, and the look still completes with
        // an empty result.
        writeFile(root + QStringLiteral("/broken.ics"), "not a calendar");
        QVERIFY(store.events(from, to).isEmpty());
    }
};

HARKLOG_TEST_MAIN(TestCalendarStore)
#include "test_calendar_store.moc"
