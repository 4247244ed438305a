#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace harklog {

// One running program per user: the first start owns a name on the session
// bus; a later start asks that one to come to the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.harklog.Harklog")
public:
    static inline const QString defaultName = QStringLiteral("org.harklog.Harklog");

    explicit SingleInstance(QString name = defaultName, QObject *parent = nullptr);
    SingleInstance(const QDBusConnection &bus, QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one to run: it now owns the name, or there
    // is no session bus to ask. False when another process owns it; that one
    // has then been asked to raise its window.
    bool claim();

public slots:
    Q_SCRIPTABLE void Activate();

signals:
    // A later start asked for the window.
    void activated();

private:
    QDBusConnection m_bus;
    QString m_name;
    bool m_owned = false;
};

} // namespace harklog
