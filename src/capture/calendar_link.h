#pragma once

#include "library/filing_hooks.h"
#include "platform/calendar/calendar_store.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace harklog {

class Notifier;

// Connects the program to the user's calendars: every 30 s it looks for online
// meetings about to start (or just started) and offers to record each one by a
// notification; after a recording it names the event that best overlapped it.
// Main thread only.
class CalendarLink : public QObject {
    Q_OBJECT
public:
    // Category and action of the meeting notification.
    static inline const QString category = QStringLiteral("MEETING");
    static inline const QString startAction = QStringLiteral("START");
    static inline const QString defaultAction = QStringLiteral("default");

    // A link on the calendars under `calendarsRoot`, posting through `notifier`
    // (which it does not own).
    CalendarLink(QString calendarsRoot, Notifier *notifier, QObject *parent = nullptr);
    ~CalendarLink() override;

    // The one link of the process, on "Quorvix/calendars" in the data folder.
    static CalendarLink &shared();

    // Creates the calendar folder when missing; access = it is a readable folder.
    // With access, starts the 30 s watch (replacing a running one) and checks at once.
    void start();
    bool granted() const { return m_granted; }

    // Called with the meeting's title when the user accepts a meeting notification.
    void setOnStartRequested(std::function<void(QString)> hook) { m_onStartRequested = std::move(hook); }
    // The clock of the watch; the system clock unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Addresses under which the user appears among attendees.
    void setOwnAddresses(const QStringList &addresses);

    // One look at the calendar: announces each online meeting that starts
    // within 70 s or started less than 60 s ago, once per meeting, at most
    // three per look (the nearest starts first).
    QCoro::Task<> check();
    // Meetings announced and still within the window (started at most 60 s ago).
    int announcedCount() const { return int(m_notified.size()); }

    // The timed event that overlaps [start, end] the most (the first listed of
    // equal ones), absent when none overlaps or without access.
    QCoro::Task<std::optional<calendar::Event>> bestEvent(QDateTime start, QDateTime end);
    // The event's attendees but the user, as (name, address); name = address when unnamed.
    static QList<QPair<QString, QString>> attendees(const calendar::Event &event);
    // bestEvent and attendees in the form the library's filing takes.
    QCoro::Task<std::optional<CalendarMatch>> filingMatch(QDateTime start, QDateTime end);

    static bool isOnlineMeeting(const calendar::Event &event);
    static double overlap(const calendar::Event &event, const QDateTime &start, const QDateTime &end);
    static QString meetingKey(const calendar::Event &event);
    // The answer to a notification: the record action or a click starts a recording.
    void handleResponse(const QString &action, const QString &title);

signals:
    void grantedChanged();

private:
    QCoro::Task<QList<calendar::Event>> eventsBetween(QDateTime from, QDateTime to);
    void announce(const calendar::Event &event);

    QString m_root;
    std::shared_ptr<calendar::CalendarStore> m_store;
    QPointer<Notifier> m_notifier;
    bool m_granted = false;
    std::function<void(QString)> m_onStartRequested;
    std::function<QDateTime()> m_clock;
    QTimer *m_timer = nullptr;
    QHash<QString, QDateTime> m_notified; // meeting key -> its start
};

} // namespace harklog
