/*
 * claim() decides whether this process is the one that runs. It exports the Activate slot at a
 * fixed object path and asks for the bus name without queueing. If the name is already owned, it
 * withdraws the object and calls Activate on the owner, whose slot emits activated. The destructor
 * gives up the object and the name only when claim() won them.
 */
#include "single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace harklog {

static const QString kPath = QStringLiteral("/org/harklog/Harklog");

SingleInstance::SingleInstance(QString name, QObject *parent)
    : SingleInstance(QDBusConnection::sessionBus(), std::move(name), parent)
{
}

SingleInstance::SingleInstance(const QDBusConnection &bus, QString name, QObject *parent)
    : QObject(parent), m_bus(bus), m_name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    if (m_owned) {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(m_name);
    }
}

bool SingleInstance::claim()
{
    if (!m_bus.isConnected())
        return true; // no session bus: nothing to share the program with
    // The object is exported before the name is requested, so it already exists by the time
    // another process can find this one as the owner.
    m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    // DontQueueService makes the request fail at once when the name is owned, instead of waiting
    // in line for it.
    const auto reply =
        m_bus.interface()->registerService(m_name, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owned = true;
        return true;
    }
    m_bus.unregisterObject(kPath);
    QDBusMessage call = QDBusMessage::createMethodCall(m_name, kPath, QStringLiteral("org.harklog.Harklog"),
                                                       QStringLiteral("Activate"));
    // Blocks for at most 5000 ms waiting for the owner's answer.
    const QDBusMessage answer = m_bus.call(call, QDBus::BlockWithGui, 5000);
    // An owner that does not answer cannot take over: run rather than do nothing.
    return answer.type() == QDBusMessage::ErrorMessage;
}

void SingleInstance::Activate()
{
    emit activated();
}

} // namespace harklog
