/*
 * Keeps a logout and suspend inhibition in line with the wish set through setActive. acquire asks
 * the desktop portal asynchronously and, if that call fails, the GNOME session manager. Each
 * request remembers the generation current when it was made, and setActive bumps the generation. A
 * reply that arrives after the wish has changed is therefore given back at once rather than
 * stored. release returns whatever is held, the portal handle or the session cookie, and emits
 * heldChanged only when something was held.
 */
#include "logout_inhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace harklog {

namespace {
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSession = QStringLiteral("org.gnome.SessionManager");
const QString kSessionPath = QStringLiteral("/org/gnome/SessionManager");
// Logout and suspend: both would end the meeting's recording.
constexpr uint kFlags = 1 | 4;
} // namespace

LogoutInhibitor::LogoutInhibitor(QObject *parent) : LogoutInhibitor(QDBusConnection::sessionBus(), parent) {}

LogoutInhibitor::LogoutInhibitor(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

LogoutInhibitor::~LogoutInhibitor()
{
    release();
}

void LogoutInhibitor::setActive(bool active, const QString &reason)
{
    // A repeated call with the same value does nothing: a second setActive(true) neither starts a
    // second request nor updates the reason.
    if (active == m_wanted)
        return;
    m_wanted = active;
    ++m_generation; // answers to earlier requests are stale now
    if (active)
        acquire(reason);
    else
        release();
}

void LogoutInhibitor::acquire(const QString &reason)
{
    // Without a bus nothing is requested, and isHeld() stays false.
    if (!m_bus.isConnected())
        return;
    const int generation = m_generation;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Inhibit"),
                                       QStringLiteral("Inhibit"));
    QVariantMap options{{QStringLiteral("reason"), reason}};
    // Arguments: an empty window identifier, the flags, and options carrying the reason.
    call << QString() << kFlags << options;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // reason and generation are captured by value, because the reply arrives after acquire() has
    // returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, reason, generation] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // The fallback runs only while this request is still the current one, and it carries
            // the same generation.
            if (generation == m_generation)
                acquireFromSessionManager(reason, generation);
            return;
        }
        const QString handle = reply.value().path();
        // Worked through: setActive(true) makes the generation 1; setActive(false) before the
        // reply makes it 2 and finds nothing to release; the reply for 1 then closes its request
        // object here.
        if (generation != m_generation) {
            // Stopped meanwhile: give it back at once.
            m_bus.asyncCall(QDBusMessage::createMethodCall(kPortal, handle,
                                                           QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Close")));
            return;
        }
        m_handle = handle;
        emit heldChanged();
    });
}

void LogoutInhibitor::acquireFromSessionManager(const QString &reason, int generation)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSession, kSessionPath, kSession, QStringLiteral("Inhibit"));
    // Arguments: an application id, a toplevel window id of 0, the reason and the same flags.
    call << QStringLiteral("harklog") << uint(0) << reason << kFlags;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        // If this call fails too, nothing is held and no signal is sent.
        if (reply.isError())
            return;
        if (generation != m_generation) {
            QDBusMessage undo = QDBusMessage::createMethodCall(kSession, kSessionPath, kSession,
                                                               QStringLiteral("Uninhibit"));
            undo << reply.value();
            m_bus.asyncCall(undo);
            return;
        }
        m_cookie = reply.value();
        emit heldChanged();
    });
}

void LogoutInhibitor::release()
{
    // Taken before anything is cleared, so heldChanged is emitted only when something was actually
    // given back.
    const bool held = isHeld();
    if (!m_handle.isEmpty()) {
        m_bus.asyncCall(QDBusMessage::createMethodCall(kPortal, m_handle,
                                                       QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Close")));
        m_handle.clear();
    }
    if (m_cookie != 0) {
        QDBusMessage undo =
            QDBusMessage::createMethodCall(kSession, kSessionPath, kSession, QStringLiteral("Uninhibit"));
        undo << m_cookie;
        m_bus.asyncCall(undo);
        m_cookie = 0;
    }
    if (held)
        emit heldChanged();
}

} // namespace harklog
