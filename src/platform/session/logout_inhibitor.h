#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace harklog {

// Holds off logging out (and suspending) while active, with a reason the
// desktop shows: through the desktop portal's Inhibit, else the GNOME session
// manager's. Without either, nothing happens. Calls never block the main thread.
class LogoutInhibitor : public QObject {
    Q_OBJECT
public:
    explicit LogoutInhibitor(QObject *parent = nullptr);
    explicit LogoutInhibitor(const QDBusConnection &bus, QObject *parent = nullptr);
    ~LogoutInhibitor() override;

    void setActive(bool active, const QString &reason = {});
    bool isActive() const { return m_wanted; }
    // An inhibition is in place with the desktop.
    bool isHeld() const { return !m_handle.isEmpty() || m_cookie != 0; }

signals:
    void heldChanged();

private:
    void acquire(const QString &reason);
    void acquireFromSessionManager(const QString &reason, int generation);
    void release();

    QDBusConnection m_bus;
    bool m_wanted = false;
    int m_generation = 0;
    QString m_handle; // the portal's request object
    uint m_cookie = 0; // the session manager's cookie
};

} // namespace harklog
