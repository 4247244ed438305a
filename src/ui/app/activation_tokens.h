#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

namespace harklog {

// The desktop's permission to bring a window to the front after a click on
// a notification: the notification server hands it out (its ActivationToken
// signal) just before it reports the action. Kept for a moment, taken once.
class ActivationTokens : public QObject {
    Q_OBJECT
public:
    explicit ActivationTokens(const QDBusConnection &bus, QObject *parent = nullptr);

    // The token of the click just reported; empty when the server sent none.
    QString take();

private slots:
    void onActivationToken(uint id, const QString &token);

private:
    QString m_token;
    QElapsedTimer m_age;
};

} // namespace harklog
