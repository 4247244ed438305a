// The desktop's appearance portal is another program: its change of light
// and dark reaches a running program over the session bus. Its own process,
// so that nothing else has used the bus's types before the program listens.
#include "test_env.h"

#include "ui/components/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

using namespace harklog;

class TestAppearancePortal : public QObject {
    Q_OBJECT
private slots:
    void followsAChangeOfThePortal()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under scripts/test-env)");
        // The portal: a connection of its own to the bus, as another program has.
        QDBusConnection portal = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(portal.isConnected());
        QVERIFY(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        Appearance &appearance = Appearance::instance();
        appearance.followDesktop();
        QTest::qWait(200); // its first question goes unanswered: it stays light
        QCOMPARE(appearance.colorScheme(), ColorScheme::Light);

        for (const uint value : {1u, 2u}) {
            QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                              QStringLiteral("org.freedesktop.portal.Settings"),
                                                              QStringLiteral("SettingChanged"));
            changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                    << QVariant::fromValue(QDBusVariant(value));
            QVERIFY(portal.send(changed));
            const ColorScheme wanted = value == 1 ? ColorScheme::Dark : ColorScheme::Light;
            QTRY_COMPARE(appearance.colorScheme(), wanted);
            QCOMPARE(QGuiApplication::palette().color(QPalette::WindowText), value == 1 ? QColor(Qt::white) : QColor(Qt::black));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }
};

HARKLOG_TEST_MAIN_WITH(TestAppearancePortal, QGuiApplication, qputenv("QT_QPA_PLATFORM", "offscreen"))

#include "test_appearance_portal.moc"
