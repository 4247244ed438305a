#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace harklog {

// Posts desktop notifications through the session bus's notification server
// (org.freedesktop.Notifications) and reports the actions the user takes.
class Notifier : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString key;   // "default" is the click on the notification itself
        QString label;
    };
    struct Notification {
        QString summary;      // plain text
        QString body;         // plain text; escaped where the server reads markup
        QString category;     // the "category" hint, empty for none
        QString soundName;    // the "sound-name" hint (a sound theme name), empty for silence
        QList<Action> actions;
        QString tag;          // handed back with the action, never shown
    };

    explicit Notifier(QObject *parent = nullptr);
    explicit Notifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // Sends at once; a server that is missing or refuses is ignored.
    void post(const Notification &notification);

signals:
    // The user took `action` on the notification posted with `tag`.
    void actionInvoked(const QString &tag, const QString &action);

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    void send(const Notification &n);

    QDBusConnection m_bus;
    std::optional<bool> m_markup; // does the server render body markup? unknown until asked
    bool m_asking = false;
    QList<Notification> m_waiting;
    QHash<uint, QString> m_tags; // server's id -> tag, while shown
};

} // namespace harklog
