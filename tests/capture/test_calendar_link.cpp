// The calendar link against .ics fixtures, an injected clock and a fake
// notification server on the private session bus of scripts/test-env.
#include "test_env.h"

#include "capture/calendar_link.h"
#include "capture/calendar_strings.h"
#include "capture/capture_filing.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "library/slides_file.h"
#include "pipeline/transcript_builder.h"
#include "platform/notify/notifier.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace harklog;
namespace cs = harklog::strings::calendar;

namespace {

// The standard freedesktop notification service name and object path. The fake server claims both,
// so the Notifier's calls reach it.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// Records what it is sent; plays the user's answers as signals.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One record for each Notify call. id is the record's 1-based position in sent, the same
    // number Notify returns.
    struct Sent {
        QString summary, body;
        QStringList actions;
        QVariantMap hints;
        uint id;
    };
    QList<Sent> sent;
    // A second, separately named connection to the session bus. The service lives on a different
    // bus peer from QDBusConnection::sessionBus(), which the Notifier uses.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-server"));

    // Registers the object before taking the service name. Either step failing, for example when
    // the name is already owned, gives false.
    bool start() { return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(kService); }
    // Emits ActionInvoked the way a desktop does on a click. Any id can be sent, including ones
    // never posted, so tests can check that unknown ids are ignored.
    void answer(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        bus.send(signal);
    }

public slots:
    // Advertising body-markup is what makes the link escape markup in the body (see
    // titleIsEscapedAndAnswerStartsOnce).
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")}; }
    // Application name, replaces_id, icon and timeout are ignored; only what the tests check is
    // recorded.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        // size()+1 before the append equals size() after it, so the record's id and the returned
        // id agree. The first notice gets id 1, the second id 2.
        sent.append({summary, body, actions, hints, uint(sent.size() + 1)});
        return uint(sent.size());
    }
    void CloseNotification(uint) {}
};

namespace {

// Builds one VEVENT with LF line ends. An empty uid leaves out UID and a null title leaves out
// SUMMARY, but an empty non-null title still writes "SUMMARY:". minutes = 0 makes DTEND equal
// DTSTART. The default extra line is a meeting URL, which makes the event an online one.
QByteArray vevent(const QString &uid, const QString &title, const QDateTime &start, int minutes,
                 const QByteArray &extra = "URL:https://meet.google.com/abc-defg-hij\n")
{
    QByteArray body = "BEGIN:VEVENT\n";
    if (!uid.isEmpty())
        body += "UID:" + uid.toUtf8() + "\n";
    if (!title.isNull())
        body += "SUMMARY:" + title.toUtf8() + "\n";
    // Times are written in UTC "Z" form. The all-day fixtures below search for this exact text.
    body += "DTSTART:" + start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + "\n";
    body += "DTEND:" + start.toUTC().addSecs(minutes * 60).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
        + "\n";
    body += extra + "END:VEVENT\n";
    return body;
}

// Wraps the events in a VCALENDAR and turns every LF into CRLF, the line end iCalendar uses.
// Missing parent folders are created first.
void writeCalendar(const QString &path, const QByteArray &events)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + events + "END:VCALENDAR\n";
    f.write(text.replace("\n", "\r\n"));
}

// The fixed local-time instant that every fixture and injected clock is placed relative to.
const QDateTime kNow(QDate(2025, 6, 2), QTime(10, 0), Qt::LocalTime);

} // namespace

class TestCalendarLink : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeNotificationServer *m_server = nullptr;
    Notifier *m_notifier = nullptr;
    // Counts links made, so each gets its own folder (cal1, cal2, …) and fixtures from earlier
    // tests are never read.
    int m_round = 0;

    // A fresh calendar folder with `events`, and a started link on it at `now`.
    std::unique_ptr<CalendarLink> makeLink(const QByteArray &events, QDateTime *clock)
    {
        const QString root = m_dir.filePath(QStringLiteral("cal%1").arg(++m_round));
        writeCalendar(root + QStringLiteral("/work/events.ics"), events);
        auto link = std::make_unique<CalendarLink>(root, m_notifier);
        // Captures the pointer, so a test moves time by assigning to its local QDateTime, which
        // must outlive the link.
        link->setClock([clock] { return *clock; });
        return link;
    }

    // Blocks until the check coroutine finishes, so notices it posts can be counted afterwards.
    void runCheck(CalendarLink &link) { QCoro::waitFor(link.check()); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-env");
        // The server goes on the private bus that initTestCase has just confirmed exists.
        m_server = new FakeNotificationServer;
        QVERIFY(m_server->start());
        m_notifier = new Notifier(QDBusConnection::sessionBus(), this);
    }
    void init()
    {
        // m_server stays null when initTestCase skipped.
        if (m_server)
            m_server->sent.clear();
    }

    // Per the table, a notice goes out for a start from 59 s ago up to 70 s ahead inclusive. 71 s
    // ahead and 60 s ago lie just outside.
    void announcementWindow_data()
    {
        QTest::addColumn<int>("startsIn");
        QTest::addColumn<bool>("announced");
        QTest::newRow("70 s ahead") << 70 << true;
        QTest::newRow("71 s ahead") << 71 << false;
        QTest::newRow("now") << 0 << true;
        QTest::newRow("59 s ago") << -59 << true;
        QTest::newRow("60 s ago") << -60 << false;
    }
    void announcementWindow()
    {
        QFETCH(int, startsIn);
        QFETCH(bool, announced);
        QDateTime now = kNow;
        auto link = makeLink(vevent(QStringLiteral("w1"), QStringLiteral("Design review"), kNow.addSecs(startsIn), 30),
                             &now);
        link->start();
        QVERIFY(link->granted());
        QCoro::waitFor(link->check());
        // Gives any late D-Bus call time to arrive before the count is compared.
        QTest::qWait(200);
        QCOMPARE(m_server->sent.size(), announced ? 1 : 0);
        if (!announced) {
            // A later check finds the meeting 71 s ahead in the window.
            if (startsIn > 0) {
                // The 71 s case is then 41 s ahead, inside the window. The 60-s-ago case is not
                // retried, since it only moves further out.
                now = now.addSecs(30);
                runCheck(*link);
                QTRY_COMPARE(m_server->sent.size(), 1);
            }
            return;
        }
        const auto &n = m_server->sent.first();
        QCOMPARE(n.summary, cs::notificationTitle);
        QCOMPARE(n.body, QStringLiteral("Design review") + cs::askSuffix);
        // Each action key is followed by its label. The start key and "default" (a click on the
        // notice body) both carry the record label.
        QCOMPARE(n.actions, (QStringList{CalendarLink::startAction, cs::recordAction, QStringLiteral("default"),
                                         cs::recordAction}));
        QCOMPARE(n.hints.value(QStringLiteral("category")).toString(), QStringLiteral("MEETING"));
        // The desktop's default notification sound plays with it.
        QCOMPARE(n.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    }

    void onlyOnlineTimedMeetingsOnce()
    {
        QDateTime now = kNow;
        // The replaces only match when the 10:00 local start is 01:00 UTC, which needs a UTC+9
        // local zone; otherwise this stays a timed event. Expected: the all-day and the room-only
        // meetings are skipped, the Teams link is found in DESCRIPTION despite the upper-case
        // host, and the minutely series has occurrences at −30 s and +30 s inside the window, with
        // the third at +90 s outside.
        const QByteArray events =
            vevent(QStringLiteral("a"), QStringLiteral("All day"), kNow, 0,
                  "URL:https://zoom.us/j/1\n").replace(QByteArray("DTSTART:20250602T010000Z"),
                                                       QByteArray("DTSTART;VALUE=DATE:20250602"))
                .replace(QByteArray("DTEND:20250602T010000Z\n"), QByteArray())
            + vevent(QStringLiteral("b"), QStringLiteral("Offline"), kNow, 30, "LOCATION:Room 3\n")
            + vevent(QStringLiteral("c"), QStringLiteral("Teams"), kNow, 30,
                    "DESCRIPTION:Join: https://TEAMS.microsoft.com/l/meetup\n")
            + vevent(QStringLiteral("r"), QStringLiteral("Recurring"), kNow.addSecs(-30), 15,
                    "LOCATION:https://example.webex.com/meet\nRRULE:FREQ=MINUTELY;INTERVAL=1;COUNT=3\n");
        auto link = makeLink(events, &now);
        link->start();
        QTRY_COMPARE(m_server->sent.size(), 3); // Teams, and two occurrences of the recurring one
        QStringList bodies;
        for (const auto &n : m_server->sent)
            bodies << n.body;
        bodies.sort();
        QCOMPARE(bodies, (QStringList{QStringLiteral("Recurring") + cs::askSuffix, QStringLiteral("Recurring") + cs::askSuffix,
                                      QStringLiteral("Teams") + cs::askSuffix}));
        // Thirty seconds later the same meetings are not announced again; the third occurrence is.
        now = now.addSecs(30);
        // At +30 s the occurrences sit at −60 s (out), 0 s (already announced) and +60 s (new), so
        // exactly one more notice is expected.
        runCheck(*link);
        QTRY_COMPARE(m_server->sent.size(), 4);
        QTest::qWait(200);
        QCOMPARE(m_server->sent.size(), 4);
    }

    // A check posts at most three notices, the nearest starts first; later
    // checks post the others while they are due.
    void noticesPerCheckNearestFirst()
    {
        QDateTime now = kNow;
        QByteArray events;
        // All five offsets lie inside the window. Sorted by distance from now: 5, then −20 and 20
        // (a tie), then 40 and 65.
        for (int offset : {65, -20, 5, 20, 40})
            events += vevent(QStringLiteral("m%1").arg(offset), QStringLiteral("m%1").arg(offset), kNow.addSecs(offset), 30);
        auto link = makeLink(events, &now);
        link->start();
        QTRY_COMPARE(m_server->sent.size(), 3);
        QTest::qWait(200);
        QStringList bodies;
        for (const auto &n : m_server->sent)
            bodies << n.body.chopped(cs::askSuffix.size());
        QCOMPARE(bodies, (QStringList{"m5", "m-20", "m20"})); // |-20| = |20|: the earlier start first
        // After 30 s, m40 is 10 s ahead and m65 35 s ahead, both still due. m−20 is now 50 s ago
        // and already announced.
        now = now.addSecs(30);
        runCheck(*link);
        QTRY_COMPARE(m_server->sent.size(), 5);
        QCOMPARE(m_server->sent[3].body.chopped(cs::askSuffix.size()), QStringLiteral("m40"));
        QCOMPARE(m_server->sent[4].body.chopped(cs::askSuffix.size()), QStringLiteral("m65"));
    }

    // Three series with an occurrence every second: every check for minutes
    // posts three notices, and the announced list stays as short as the window.
    void floodOfMeetingsStaysBounded()
    {
        QDateTime now = kNow;
        QByteArray events;
        // Each series starts an hour back, lasts one minute and repeats every second, so the
        // window always holds far more than three occurrences.
        for (const char *name : {"s1", "s2", "s3"})
            events += vevent(QString::fromLatin1(name), QString::fromLatin1(name), kNow.addSecs(-3600), 1,
                             "URL:https://zoom.us/j/1\nRRULE:FREQ=SECONDLY\n");
        auto link = makeLink(events, &now);
        link->start();
        QTRY_COMPARE(m_server->sent.size(), 3);
        // The occurrences that start this very second, one of each series.
        QStringList first;
        for (const auto &n : m_server->sent)
            first << n.body.chopped(cs::askSuffix.size());
        first.sort();
        QCOMPARE(first, (QStringList{"s1", "s2", "s3"}));
        for (int i = 1; i <= 5; ++i) {
            now = now.addSecs(30);
            runCheck(*link);
            // Six checks in all, so the totals run 6, 9, … up to 18.
            QTRY_COMPARE(m_server->sent.size(), 3 * (i + 1));
            // Announced 30 s apart and forgotten 60 s after their start: three checks' worth.
            QVERIFY2(link->announcedCount() <= 9, qPrintable(QString::number(link->announcedCount())));
        }
        QTest::qWait(200);
        QCOMPARE(m_server->sent.size(), 18);
    }

    void titleIsEscapedAndAnswerStartsOnce()
    {
        QDateTime now = kNow;
        // The ampersand and tags must arrive escaped, since the server advertises body-markup.
        auto link = makeLink(vevent(QStringLiteral("e"), QStringLiteral("Q&A <b>all</b>"), kNow, 30), &now);
        QStringList started;
        link->setOnStartRequested([&started](QString title) { started << title; });
        link->start();
        QTRY_COMPARE(m_server->sent.size(), 1);
        QCOMPARE(m_server->sent[0].body, QStringLiteral("Q&amp;A &lt;b&gt;all&lt;/b&gt;") + cs::askSuffix);
        const uint id = m_server->sent[0].id;
        // id + 100 was never posted, so this answer must not start anything.
        m_server->answer(id + 100, CalendarLink::startAction); // someone else's notification
        m_server->answer(id, CalendarLink::startAction);
        // A repeated click on the same notice must not start a second recording.
        m_server->answer(id, CalendarLink::startAction);
        QTRY_COMPARE(started.size(), 1);
        QTest::qWait(200);
        // The start callback gets the raw title, not the escaped body text.
        QCOMPARE(started, QStringList{QStringLiteral("Q&A <b>all</b>")});
    }

    void clickStartsDismissDoesNot()
    {
        QDateTime now = kNow;
        // k1 has a null title, so no SUMMARY is written and the untitled text is used. k1 starts 5
        // s before k2, so it is posted first.
        auto link = makeLink(vevent(QStringLiteral("k1"), QString(), kNow, 30)
                                 + vevent(QStringLiteral("k2"), QStringLiteral("Dismissed"), kNow.addSecs(5), 30),
                             &now);
        QStringList started;
        link->setOnStartRequested([&started](QString title) { started << title; });
        link->start();
        QTRY_COMPARE(m_server->sent.size(), 2);
        QCOMPARE(m_server->sent[0].body, cs::untitledMeeting + cs::askSuffix);
        // "dismissed" is not a start action. "default" (a click on the body) is one.
        m_server->answer(m_server->sent[1].id, QStringLiteral("dismissed"));
        m_server->answer(m_server->sent[0].id, QStringLiteral("default"));
        QTRY_COMPARE(started, QStringList{cs::untitledMeeting});
        QTest::qWait(200);
        QCOMPARE(started.size(), 1);
    }

    void meetingKey_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        // A key is the identifier, or the title when the identifier is empty, followed by the
        // start in epoch seconds with ".0". With uid "abc" and N seconds it is "abcN.0"; with
        // neither it is just "N.0".
        const QString seconds = QString::number(kNow.toSecsSinceEpoch()) + QStringLiteral(".0");
        QTest::newRow("identifier") << "abc" << "Title" << QStringLiteral("abc") + seconds;
        QTest::newRow("title") << "" << "Title" << QStringLiteral("Title") + seconds;
        QTest::newRow("neither") << "" << QString() << seconds;
    }
    void meetingKey()
    {
        QFETCH(QString, uid);
        QFETCH(QString, title);
        QFETCH(QString, key);
        calendar::Event e;
        e.identifier = uid;
        // A null title leaves e.title as an empty optional instead of an empty string.
        if (!title.isNull())
            e.title = title;
        e.start = kNow;
        QCOMPARE(CalendarLink::meetingKey(e), key);
    }

    void bestEventAndAttendees()
    {
        QDateTime now = kNow;
        const QDateTime start = kNow, end = kNow.addSecs(3600);
        const QByteArray people = "ATTENDEE;CN=Aki Sato:mailto:aki@example.com\n"
                                  "ATTENDEE:mailto:bo@example.com\n"
                                  "ATTENDEE;CN=Me:mailto:me@example.com\n";
        // Relative to the one-hour span: "Ended before" runs −15 to −5 min, "Touching" starts
        // exactly at the span's end, "Holiday" is all-day, and "First half" and "Second half" each
        // overlap by 30 min.
        const QByteArray events =
            vevent(QStringLiteral("early"), QStringLiteral("Ended before"), kNow.addSecs(-900), 10)
            + vevent(QStringLiteral("touch"), QStringLiteral("Touching"), kNow.addSecs(3600), 10)
            + vevent(QStringLiteral("allday"), QStringLiteral("Holiday"), kNow, 0)
                  .replace(QByteArray("DTSTART:20250602T010000Z"), QByteArray("DTSTART;VALUE=DATE:20250602"))
                  .replace(QByteArray("DTEND:20250602T010000Z\n"), QByteArray())
            + vevent(QStringLiteral("first"), QStringLiteral("First half"), kNow, 30, people)
            + vevent(QStringLiteral("second"), QStringLiteral("Second half"), kNow.addSecs(1800), 30);
        auto link = makeLink(events, &now);
        // Without access there is no event.
        QVERIFY(!QCoro::waitFor(link->bestEvent(start, end)));
        // Set before start, so "Me" is dropped from the attendee list checked below.
        link->setOwnAddresses({QStringLiteral("me@example.com")});
        link->start();
        auto best = QCoro::waitFor(link->bestEvent(start, end));
        QVERIFY(best);
        QCOMPARE(best->title, std::optional<QString>(QStringLiteral("First half"))); // equal overlaps: first listed
        // An attendee without CN gets its address as the name as well.
        QCOMPARE(CalendarLink::attendees(*best),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Aki Sato"), QStringLiteral("aki@example.com")},
                                                 {QStringLiteral("bo@example.com"), QStringLiteral("bo@example.com")}}));
        // A span from −5 to −1 min. "Ended before" ends exactly at its start, and a shared end
        // point does not count as overlap.
        QVERIFY(!QCoro::waitFor(link->bestEvent(kNow.addSecs(-300), kNow.addSecs(-60)))); // "Ended before" only
        // A span from 70 to 80 min. "Touching" runs 60 to 70 min and only meets it at 70.
        QVERIFY(!QCoro::waitFor(link->bestEvent(kNow.addSecs(4200), kNow.addSecs(4800)))); // touches nothing
        // The first 20 minutes overlap only "First half". Its two attendees exclude the user's own
        // address.
        const auto match = QCoro::waitFor(link->filingMatch(start, kNow.addSecs(1200)));
        QVERIFY(match);
        QCOMPARE(match->title, std::optional<QString>(QStringLiteral("First half")));
        QCOMPARE(match->attendees.size(), 2);
    }

    void accessNeedsAReadableFolder()
    {
        // A plain file where the folder should be denies access. A missing folder is created by
        // start and then granted.
        const QString root = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(root);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        CalendarLink link(root, m_notifier);
        link.start();
        QVERIFY(!link.granted());
        CalendarLink fresh(m_dir.filePath(QStringLiteral("made/by/start")), m_notifier);
        fresh.start();
        QVERIFY(fresh.granted());
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("made/by/start"))).isDir());
    }

    // iCalendar files do not say which attendee is the user: the calendar's
    // own name (an exported primary calendar is named after its owner) and
    // the addresses in the preferences do. Filed through the shared link, as
    // a stopped recording is; the one other person names the other side.
    void userIsLeftOutOfAttendees_data()
    {
        QTest::addColumn<QByteArray>("calendarName");
        QTest::addColumn<QString>("ownAddresses");
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<QString>("otherLabel");
        const QStringList aki{QStringLiteral("Aki Sato <aki@example.com>")};
        // The calendar's name equals the user's address, and that alone removes "Me".
        QTest::newRow("exported primary calendar") << QByteArray("me@example.com") << QString() << aki << "Aki Sato";
        QTest::newRow("addresses in the preferences")
            << QByteArray("Work") << QStringLiteral("old@example.org,  ME@example.com\tthird@example.net") << aki
            << "Aki Sato";
        // A full-width space and a full-width comma also act as separators. An empty calendarName
        // writes no X-WR-CALNAME line.
        QTest::newRow("full-width blank and comma")
            << QByteArray() << QStringLiteral("old@example.org\u3000me@example.com\uFF0C") << aki << "Aki Sato";
        // With two people left, no single other person exists, so the generic other-speaker label
        // is used.
        QTest::newRow("nothing names the user")
            << QByteArray("Work") << QString()
            << QStringList{QStringLiteral("Me <me@example.com>"), QStringLiteral("Aki Sato <aki@example.com>")}
            << strings::library::otherSpeaker;
    }
    void userIsLeftOutOfAttendees()
    {
        QFETCH(QByteArray, calendarName);
        QFETCH(QString, ownAddresses);
        QFETCH(QStringList, attendees);
        QFETCH(QString, otherLabel);
        // Set on every row, so no row depends on a value left over from the previous one.
        Preferences::instance().setValue(prefs::calendarOwnAddresses, ownAddresses);
        const QString capture = m_dir.filePath(QStringLiteral("meeting-") + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(capture);
        // Makes one second of a 440 Hz mono 32-bit float tone at 48 kHz. It is then copied as
        // system.caf, so the capture has both tracks.
        QCOMPARE(test::run(QStringLiteral("sox"),
                           {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                            QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("floating-point"),
                            QStringLiteral("-b"), QStringLiteral("32"), capture + QStringLiteral("/mic.caf"),
                            QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}),
                 0);
        QFile::copy(capture + QStringLiteral("/mic.caf"), capture + QStringLiteral("/system.caf"));
        // A one-to-one invitation as a primary calendar's export writes it.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Quorvix/calendars/primary/basic.ics");
        QByteArray calendar = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n";
        if (!calendarName.isEmpty())
            calendar += "X-WR-CALNAME:" + calendarName + "\n";
        calendar += vevent(QStringLiteral("one-to-one"), QStringLiteral("1on1"), start.addSecs(-120), 30,
                           "ORGANIZER;CN=Me:mailto:me@example.com\n"
                           "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.com\n"
                           "ATTENDEE;CN=Aki Sato;PARTSTAT=ACCEPTED:mailto:aki@example.com\n")
            + "END:VCALENDAR\n";
        QDir().mkpath(QFileInfo(file).path());
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(calendar.replace("\n", "\r\n"));
        }
        CalendarLink::shared().start();
        QVERIFY(CalendarLink::shared().granted());

        Library library;
        library.setFilingHooks(captureFilingHooks());
        const auto record = QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), start, QString()));
        // Removed straight after saving, so later tests reading the shared link do not see this
        // event.
        QFile::remove(file);
        QVERIFY(record);
        QCOMPARE(record->attendees, std::optional<QStringList>(attendees));
        QCOMPARE(record->otherSpeakerLabel(), otherLabel);
        // The other side's lines of the transcript carry that label.
        const transcript::Transcriber heard = [](QString path, ProgressFn) -> QCoro::Task<Result<TranscriptSegments>> {
            // One segment per track: the system track speaks at 3.0 s, the mic track at 1.0 s. The
            // test then expects "[00:03]" with the other side's label.
            TranscriptSegments segments{{path.endsWith(QLatin1String("system.caf")) ? 3.0 : 1.0,
                                         path.endsWith(QLatin1String("system.caf")) ? QStringLiteral("はい")
                                                                                     : QStringLiteral("どうも")}};
            co_return segments;
        };
        const auto text = QCoro::waitFor(transcript::transcribeTracks(*record, {}, heard));
        QVERIFY(text);
        QVERIFY2(text.value().contains(QStringLiteral("[00:03] ") + otherLabel + QStringLiteral("：はい")), qPrintable(text.value()));
    }

    // Filing through the capture side's hooks: real slide text, the calendar's event.
    void captureWithSlidesIsFiled()
    {
        const QString capture = m_dir.filePath(QStringLiteral("meeting-slides"));
        QDir().mkpath(capture + QStringLiteral("/slides"));
        QCOMPARE(test::run(QStringLiteral("sox"),
                           {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                            QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("floating-point"),
                            QStringLiteral("-b"), QStringLiteral("32"), capture + QStringLiteral("/mic.caf"),
                            QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}),
                 0);
        // A white 1280×720 slide with large black text, so the text reader has something certain
        // to find.
        QImage slide(1280, 720, QImage::Format_RGB32);
        slide.fill(Qt::white);
        {
            QPainter p(&slide);
            QFont font(QStringLiteral("Noto Sans CJK JP"));
            font.setPixelSize(72);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRect(80, 250, 1100, 200), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QUARTERLY PLAN"));
        }
        // The name's second part, 00012, is expected back as second 12 (see below), and the whole
        // name as the slide's file.
        QVERIFY(slide.save(capture + QStringLiteral("/slides/0001_00012.jpg"), "JPEG", 90));

        // The calendar the shared link reads: an event over the recording.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
        // A second calendar folder under the same location the shared link reads. The event covers
        // the recording and has one attendee.
        writeCalendar(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Quorvix/calendars/local/plan.ics"),
                      vevent(QStringLiteral("plan"), QStringLiteral("計画会議"), start.addSecs(-120), 30,
                            "ATTENDEE;CN=Aki Sato:mailto:aki@example.com\n"));
        CalendarLink::shared().start();
        QVERIFY(CalendarLink::shared().granted());

        Library library;
        library.setFilingHooks(captureFilingHooks());
        const auto record = QCoro::waitFor(library.saveCapture(capture, QStringLiteral("会議"), start, QString()));
        QVERIFY(record);
        QCOMPARE(record->title, QStringLiteral("計画会議"));
        QCOMPARE(record->attendees, std::optional<QStringList>(QStringList{QStringLiteral("Aki Sato <aki@example.com>")}));
        const auto slides = slides::read(record->folder());
        QVERIFY(slides);
        QCOMPARE(slides->size(), 1);
        QCOMPARE(slides->first().file, QStringLiteral("0001_00012.jpg"));
        QCOMPARE(slides->first().second, 12);
        // Only the word is checked, not the whole line, so the test holds even when other text is
        // read around it.
        QVERIFY2(slides->first().text.contains(QStringLiteral("QUARTERLY")), qPrintable(slides->first().text));
    }
};

// A bus of its own for the stand-in notification server.
HARKLOG_TEST_MAIN_WITH(TestCalendarLink, QGuiApplication, harklog::test::usePrivateSessionBus())
#include "test_calendar_link.moc"
