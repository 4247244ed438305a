#include "activation_tokens.h"

namespace harklog {

namespace {
// The token comes right before the action it belongs to; an older one was
// for something else.
constexpr qint64 kFreshMs = 2000;
}

ActivationTokens::ActivationTokens(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    QDBusConnection connection(bus);
    connection.connect(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActivationToken"), this,
                       SLOT(onActivationToken(uint, QString)));
}

void ActivationTokens::onActivationToken(uint, const QString &token)
{
    m_token = token;
    m_age.start();
}

QString ActivationTokens::take()
{
    const bool fresh = m_age.isValid() && m_age.elapsed() <= kFreshMs;
    m_age.invalidate();
    return fresh ? std::exchange(m_token, QString()) : QString();
}

} // namespace harklog
