#include "calendar_link.h"

#include "calendar_strings.h"

#include "common/json.h"
#include "platform/notify/notifier.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QCoro/QCoroFuture>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace harklog {

namespace {

// Meeting-link hosts of Zoom, Google Meet, Teams (work and personal) and Webex.
const QString kMeetingHosts[] = {QStringLiteral("zoom.us"), QStringLiteral("meet.google.com"),
                                 QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com"),
                                 QStringLiteral("webex.com")};

constexpr int kWatchSeconds = 30;
constexpr int kLookAheadSeconds = 120;
constexpr double kAnnounceBefore = 70; // announce up to this long before the start
constexpr double kAnnounceAfter = 60;  // and until strictly less than this after it
constexpr int kBestEventMargin = 600;
// A check posts at most this many notices: a calendar full of meetings (a
// series every second) must not bury the desktop; the rest come with later
// checks while they are still due.
constexpr int kNoticesPerCheck = 3;

// Calendar files are read here, never on the main thread.
QThreadPool &calendarPool()
{
    static QThreadPool pool;
    return pool;
}

QStringList ownAddressesFromPreferences()
{
    // The addresses under which the user appears in invitations, as typed.
    return prefs::splitAddresses(Preferences::instance().string(prefs::calendarOwnAddresses));
}

} // namespace

CalendarLink::CalendarLink(QString calendarsRoot, Notifier *notifier, QObject *parent)
    : QObject(parent), m_root(std::move(calendarsRoot)),
      m_store(std::make_shared<calendar::CalendarStore>(m_root)), m_notifier(notifier)
{
    if (m_notifier)
        connect(m_notifier, &Notifier::actionInvoked, this,
                [this](const QString &tag, const QString &action) { handleResponse(action, tag); });
    // Quitting waits for the calendar worker: a look still running (the first
    // one after start-up reads every file) ends at once instead.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [store = m_store] { store->cancel(); });
}

CalendarLink::~CalendarLink()
{
    m_store->cancel();
}

CalendarLink &CalendarLink::shared()
{
    // Lives for the whole process, as does its notifier.
    static CalendarLink *link = [] {
        auto *l = new CalendarLink(paths::calendarsRoot(), new Notifier);
        l->setOwnAddresses(ownAddressesFromPreferences());
        connect(&Preferences::instance(), &Preferences::changed, l, [l](const QString &key) {
            if (key == prefs::calendarOwnAddresses)
                l->setOwnAddresses(ownAddressesFromPreferences());
        });
        return l;
    }();
    return *link;
}

void CalendarLink::setOwnAddresses(const QStringList &addresses)
{
    m_store->setOwnAddresses(addresses);
}

void CalendarLink::start()
{
    QDir().mkpath(m_root);
    const QFileInfo info(m_root);
    const bool granted = info.isDir() && info.isReadable() && info.isExecutable();
    if (granted != m_granted) {
        m_granted = granted;
        emit grantedChanged();
    }
    if (!m_granted)
        return;
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(kWatchSeconds * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer->start();
    check();
}

QCoro::Task<QList<calendar::Event>> CalendarLink::eventsBetween(QDateTime from, QDateTime to)
{
    std::shared_ptr<calendar::CalendarStore> store = m_store;
    QFuture<QList<calendar::Event>> query =
        QtConcurrent::run(&calendarPool(), [store, from, to] { return store->events(from, to); });
    co_await query;
    co_return query.result();
}

QCoro::Task<> CalendarLink::check()
{
    QPointer<CalendarLink> self(this);
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    QCoro::Task<QList<calendar::Event>> query = eventsBetween(now, now.addSecs(kLookAheadSeconds));
    const QList<calendar::Event> events = co_await std::move(query);
    if (!self)
        co_return;
    // A meeting that started longer ago than the window can never be due
    // again: forgetting it keeps the list as short as the window.
    for (auto i = m_notified.begin(); i != m_notified.end();) {
        if (double(i.value().msecsTo(now)) / 1000.0 > kAnnounceAfter)
            i = m_notified.erase(i);
        else
            ++i;
    }
    struct Due {
        double untilStart;
        QString key;
        const calendar::Event *event;
    };
    std::vector<Due> due;
    for (const calendar::Event &event : events) {
        if (event.allDay || !isOnlineMeeting(event))
            continue;
        const double untilStart = double(now.msecsTo(event.start)) / 1000.0;
        if (!(untilStart <= kAnnounceBefore && untilStart > -kAnnounceAfter))
            continue;
        QString key = meetingKey(event);
        if (m_notified.contains(key))
            continue;
        due.push_back({untilStart, std::move(key), &event});
    }
    // The meetings whose start is nearest to now first; the store's order among equals.
    std::stable_sort(due.begin(), due.end(),
                     [](const Due &a, const Due &b) { return std::abs(a.untilStart) < std::abs(b.untilStart); });
    int posted = 0;
    for (const Due &d : due) {
        if (posted == kNoticesPerCheck)
            break;
        if (m_notified.contains(d.key))
            continue; // the same occurrence listed twice
        m_notified.insert(d.key, d.event->start);
        announce(*d.event);
        ++posted;
    }
}

void CalendarLink::announce(const calendar::Event &event)
{
    if (!m_notifier)
        return;
    const QString title =
        event.title && !event.title->isEmpty() ? *event.title : strings::calendar::untitledMeeting;
    Notifier::Notification n;
    n.summary = strings::calendar::notificationTitle;
    n.body = title + strings::calendar::askSuffix;
    n.category = category;
    // The desktop's own sound for a message that wants an answer now.
    n.soundName = QStringLiteral("message-new-instant");
    n.actions = {{startAction, strings::calendar::recordAction}, {defaultAction, strings::calendar::recordAction}};
    n.tag = title;
    m_notifier->post(n);
}

void CalendarLink::handleResponse(const QString &action, const QString &title)
{
    if ((action == startAction || action == defaultAction) && m_onStartRequested)
        m_onStartRequested(title.isEmpty() ? strings::calendar::untitledMeeting : title);
}

bool CalendarLink::isOnlineMeeting(const calendar::Event &event)
{
    const QString text = (event.location + u' ' + event.notes + u' ' + event.url).toLower();
    for (const QString &host : kMeetingHosts)
        if (text.contains(host))
            return true;
    return false;
}

double CalendarLink::overlap(const calendar::Event &event, const QDateTime &start, const QDateTime &end)
{
    const QDateTime from = std::max(event.start, start);
    const QDateTime to = std::min(event.end, end);
    return std::max(0.0, double(from.msecsTo(to)) / 1000.0);
}

QString CalendarLink::meetingKey(const calendar::Event &event)
{
    const QString name = !event.identifier.isEmpty() ? event.identifier : event.title.value_or(QString());
    QByteArray seconds = json::number(double(event.start.toMSecsSinceEpoch()) / 1000.0).value_or("0");
    if (!seconds.contains('.') && !seconds.contains('e') && !seconds.contains('E'))
        seconds += ".0";
    return name + QString::fromLatin1(seconds);
}

QCoro::Task<std::optional<calendar::Event>> CalendarLink::bestEvent(QDateTime start, QDateTime end)
{
    if (!m_granted)
        co_return std::nullopt;
    QCoro::Task<QList<calendar::Event>> query =
        eventsBetween(start.addSecs(-kBestEventMargin), end.addSecs(kBestEventMargin));
    const QList<calendar::Event> events = co_await std::move(query);
    std::optional<calendar::Event> best;
    double bestOverlap = 0;
    for (const calendar::Event &event : events) {
        if (event.allDay)
            continue;
        const double o = overlap(event, start, end);
        if (!best || o > bestOverlap) {
            best = event;
            bestOverlap = o;
        }
    }
    if (!best || bestOverlap <= 0)
        co_return std::nullopt;
    co_return best;
}

QList<QPair<QString, QString>> CalendarLink::attendees(const calendar::Event &event)
{
    QList<QPair<QString, QString>> result;
    for (const calendar::Attendee &a : event.attendees) {
        if (a.self)
            continue;
        QString address = a.url;
        address.remove(QStringLiteral("mailto:"));
        result.append({a.name.isEmpty() ? address : a.name, address});
    }
    return result;
}

QCoro::Task<std::optional<CalendarMatch>> CalendarLink::filingMatch(QDateTime start, QDateTime end)
{
    QCoro::Task<std::optional<calendar::Event>> lookup = bestEvent(start, end);
    const std::optional<calendar::Event> event = co_await std::move(lookup);
    if (!event)
        co_return std::nullopt;
    CalendarMatch match;
    match.title = event->title;
    match.attendees = attendees(*event);
    co_return match;
}

} // namespace harklog
