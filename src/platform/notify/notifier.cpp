/*
 * Posts desktop notifications through D-Bus calls to the freedesktop notification server, and maps
 * the server's action signals back to the caller's tags. The first post asks GetCapabilities once
 * and queues every post until the answer comes. After that, posts go straight to send(). Each
 * successful Notify reply's id is recorded in m_tags with the notification's tag. An entry leaves
 * the map when an action is reported or the notification closes.
 */
#include "notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace harklog {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
}

Notifier::Notifier(QObject *parent) : Notifier(QDBusConnection::sessionBus(), parent) {}

Notifier::Notifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // The match is by service, path and interface only, so signals about other programs'
    // notifications arrive as well. The lookup in m_tags filters them out.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void Notifier::post(const Notification &notification)
{
    if (m_markup) {
        send(notification);
        return;
    }
    m_waiting.append(notification);
    if (m_asking)
        return;
    // Whether the body is read as markup decides how it must be escaped: ask once.
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        m_asking = false;
        // Without an answer, assume markup: escaped text shows harmlessly either way.
        m_markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        // The queue is emptied before anything is sent, so each waiting notification is sent once.
        const QList<Notification> waiting = std::exchange(m_waiting, {});
        for (const Notification &n : waiting)
            send(n);
    });
}

void Notifier::send(const Notification &n)
{
    QStringList actions;
    for (const Action &a : n.actions)
        actions << a.key << a.label;
    QVariantMap hints;
    if (!n.category.isEmpty())
        hints.insert(QStringLiteral("category"), n.category);
    if (!n.soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), n.soundName);
    // A title from a calendar must not become markup (or a link) on the server.
    const QString body = *m_markup ? n.body.toHtmlEscaped() : n.body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments, in order: application name, 0 for a new notification rather than a
    // replacement, no icon, summary, body, the actions flattened as key/label pairs, the hints,
    // and -1 for the server's default timeout.
    call << QCoreApplication::applicationName() << uint(0) << QString() << n.summary << body << actions << hints
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const QString tag = n.tag;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, tag](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        // A Notify that failed leaves no entry, so no action for it is ever reported.
        if (!reply.isError())
            m_tags.insert(reply.value(), tag);
    });
}

void Notifier::onActionInvoked(uint id, const QString &action)
{
    // A notification is answered once; anything later, or another program's, is ignored.
    const auto it = m_tags.find(id);
    if (it == m_tags.end())
        return;
    const QString tag = *it;
    m_tags.erase(it);
    emit actionInvoked(tag, action);
}

void Notifier::onClosed(uint id, uint)
{
    m_tags.remove(id);
}

} // namespace harklog
