// One program per user and holding off logout, on the private session bus of
// scripts/test-env, against a stand-in for the desktop portal.

#include "test_env.h"

#include "platform/session/logout_inhibitor.h"
#include "platform/session/single_instance.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QVariantMap>

using namespace harklog;

namespace {

// The desktop portal's Inhibit as far as the program uses it.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // Set by the Close slot, so a test can poll whether the program gave an inhibition back.
    bool closed = false;
public slots:
    // Exported as a bus method because the object is registered with ExportAllSlots; it takes no
    // arguments and returns nothing.
    void Close() { closed = true; }
};

// Stands in for the Inhibit interface at the desktop object path. It records each call's flags and
// reason, and answers with a fresh request object that the caller can later close.
class FakeInhibit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    // Keeps the connection it was registered on, so each request object is exported on that same
    // connection and its path can be reached by whoever called Inhibit.
    explicit FakeInhibit(QDBusConnection bus) : m_bus(bus) {}
    // These three lists run in parallel, with one entry per Inhibit call in call order.
    QList<FakeRequest *> requests;
    QStringList reasons;
    QList<uint> flags;
public slots:
    // The first argument is ignored. The path ends in the number of earlier calls, so the first
    // request is .../test/0 and the second .../test/1, and no two requests share a path.
    QDBusObjectPath Inhibit(const QString &, uint flag, const QVariantMap &options)
    {
        auto *request = new FakeRequest;
        // Parenting each request to the fake keeps it alive for the test's checks and deletes it
        // together with the fake.
        request->setParent(this);
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/test/%1").arg(requests.size());
        m_bus.registerObject(path, request, QDBusConnection::ExportAllSlots);
        requests.append(request);
        // If the options carry no "reason", an empty string is recorded.
        reasons.append(options.value(QStringLiteral("reason")).toString());
        flags.append(flag);
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

// Tests that need the bus skip rather than fail when the private bus of the test environment is
// absent.
bool haveBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void secondStartRaisesTheFirst()
    {
        if (!haveBus())
            QSKIP("needs the session bus of scripts/test-env");
        const QString name = QStringLiteral("org.harklog.HarklogTest");
        // Two separately named connections act as two distinct bus clients, like two started
        // programs. A single shared connection could not compete with itself for the name.
        QDBusConnection busA = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a"));
        QDBusConnection busB = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("b"));
        {
            SingleInstance first(busA, name);
            // The spy exists before claim, so the signal sent when the second start asks the first
            // one to show itself is not missed.
            QSignalSpy activated(&first, &SingleInstance::activated);
            QVERIFY(first.claim());
            SingleInstance second(busB, name);
            QVERIFY(!second.claim());
            // QTRY is needed because the request travels over the bus and only arrives later in
            // the event loop.
            QTRY_COMPARE(activated.size(), 1);
        }
        // The first one ended: the name is free for the next start.
        SingleInstance third(busB, name);
        // This succeeds only if destroying the first instance at the end of the block released the
        // name.
        QVERIFY(third.claim());
        // Named connections stay open until they are removed by name; closing them here keeps
        // later tests from inheriting them.
        QDBusConnection::disconnectFromBus(QStringLiteral("a"));
        QDBusConnection::disconnectFromBus(QStringLiteral("b"));
    }

    void logoutHeldWhileActive()
    {
        if (!haveBus())
            QSKIP("needs the session bus of scripts/test-env");
        // The fake takes the portal's service name on a connection of its own, so calls the
        // inhibitor sends to the desktop portal arrive at the fake.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        FakeInhibit portal(portalBus);
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        LogoutInhibitor inhibitor;
        inhibitor.setActive(true, QStringLiteral("録音中です"));
        // The inhibition counts as held only once the portal's reply has come back, hence the
        // polling.
        QTRY_VERIFY(inhibitor.isHeld());
        QCOMPARE(portal.reasons, QStringList{QStringLiteral("録音中です")});
        QCOMPARE(portal.flags, QList<uint>{1u | 4u}); // logout and suspend
        inhibitor.setActive(false);
        // Checked at once rather than polled: releasing drops the held state straight away, while
        // the Close call reaching the fake is polled on the next line.
        QVERIFY(!inhibitor.isHeld());
        QTRY_VERIFY(portal.requests.at(0)->closed);

        // Stopped before the desktop answered: the late inhibition is given back.
        inhibitor.setActive(true, QStringLiteral("録音中です"));
        inhibitor.setActive(false);
        // A count of two shows the second Inhibit call was still sent. The next check shows that,
        // once its reply came, the inhibitor closed that request instead of keeping it.
        QTRY_COMPARE(portal.requests.size(), 2);
        QTRY_VERIFY(portal.requests.at(1)->closed);
        QVERIFY(!inhibitor.isHeld());

        // The name is released so that the next test finds no portal on the bus.
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void noDesktopServiceIsNoFailure()
    {
        // This test runs even without a bus. With no portal answering, the wait gives any error
        // reply time to arrive, and the inhibitor must end up not held without the test failing.
        LogoutInhibitor inhibitor;
        inhibitor.setActive(true, QStringLiteral("録音中です"));
        QTest::qWait(200);
        QVERIFY(!inhibitor.isHeld());
        inhibitor.setActive(false);
    }
};

// A bus of its own for the stand-in portal and the single-instance names.
HARKLOG_TEST_MAIN_WITH(TestSession, QCoreApplication, harklog::test::usePrivateSessionBus())
#include "test_session.moc"
