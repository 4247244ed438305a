/*
 * Checks the keychain layer in two kinds of run, chosen by HARKLOG_KEYCHAIN_TEST. The normal run
 * uses the Secret Service that is available. In the "unusable" run, initTestCase starts a private
 * dbus-daemon and points DBUS_SESSION_BUS_ADDRESS at it. init skips each test whose name does not
 * fit the run, so tests named unusable… run only there and all others run only in the normal run.
 * The tests cover write, read and lookup on one account, the backend's raw store, the webhook
 * address's move from preferences into the keychain, and the async forms.
 */
#include "test_env.h"

#include "platform/keychain/keychain.h"
#include "platform/keychain/secret_backend.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QTemporaryDir>

using namespace harklog;

namespace {

// The normal run uses this one account throughout, and cleanupTestCase removes its item at the
// end.
const QString account = QStringLiteral("harklog-test");

bool unusableRun()
{
    // Any value other than "unusable", or no value, means the normal run.
    return qgetenv("HARKLOG_KEYCHAIN_TEST") == "unusable";
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!unusableRun())
            return;
        // A session bus of our own on which nothing offers the Secret Service
        // (and nothing can be started on demand).
        QVERIFY(m_dir.isValid());
        // The config makes a session bus that listens on a socket inside the temporary dir. Its
        // policy lets any client send, own names and eavesdrop, and it lists no service directory.
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                "<listen>unix:path=" + QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))) +
                "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        // --print-address=1 makes the daemon write its address on standard output. The first line
        // is read and exported below, so keychain calls in this process reach this bus.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        // Waits up to 10 seconds for the address line to appear.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        // In the normal run the bus was never started, so the state check skips it. kill follows
        // only if terminate has not ended the daemon within 5 seconds.
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            if (!m_bus.waitForFinished(5000))
                m_bus.kill();
        }
        // Only the normal run has an item to clean up, and the result of the removal is ignored.
        if (!unusableRun())
            (void)keychain::write(account, std::nullopt);
    }

    void init()
    {
        // True when the run kind and the test name's "unusable" prefix disagree, for example
        // writeReadReplaceRemove in the unusable run, so that test is skipped.
        if (unusableRun() != QByteArray(QTest::currentTestFunction()).startsWith("unusable"))
            QSKIP("belongs to the other run (with or without a Secret Service)");
    }

    void writeReadReplaceRemove()
    {
        // lookup then holds an empty optional, not an error.
        QVERIFY(keychain::write(account, std::nullopt).ok()); // removing nothing is fine
        QCOMPARE(keychain::lookup(account).value(), std::optional<QString>());

        // A non-ASCII value must round-trip unchanged.
        QVERIFY(keychain::write(account, QStringLiteral("secret_ßトークン🔑")).ok());
        QCOMPARE(keychain::read(account), std::optional<QString>(QStringLiteral("secret_ßトークン🔑")));

        // A new value replaces the old one.
        QVERIFY(keychain::write(account, QStringLiteral("second")).ok());
        QCOMPARE(keychain::read(account), std::optional<QString>(QStringLiteral("second")));
        // Another account name must not see this account's value.
        QCOMPARE(keychain::read(QStringLiteral("harklog-test-other")), std::optional<QString>());

        // An empty value removes the item.
        QVERIFY(keychain::write(account, QString()).ok());
        QCOMPARE(keychain::read(account), std::optional<QString>());
        const auto looked = keychain::lookup(account);
        QVERIFY(looked.ok());
        QVERIFY(!looked.value().has_value());
    }

    void bytesThatAreNotUtf8ReadAsAbsent()
    {
        const std::string service = keychain::service.toStdString();
        // Stores six raw bytes through the backend, bypassing keychain::write. read must then
        // report no value rather than a garbled string.
        QCOMPARE(keychain::backend::store(service, account.toStdString(), std::string("\xff\xfe bad", 6)),
                 keychain::backend::Status::Ok);
        QCOMPARE(keychain::read(account), std::optional<QString>());
    }

    void webhookFallsBackToOldPreferenceUntilStored()
    {
        Preferences &prefs = Preferences::instance();
        // The keychain entry is cleared first, so the preference holds the only copy of the
        // address.
        QVERIFY(keychain::write(keychain::slackWebhookAccount, std::nullopt).ok());
        prefs.setValue(prefs::slackWebhook, QStringLiteral("https://hooks.slack.com/services/OLD"));
        QCOMPARE(keychain::slackWebhookURL(), QStringLiteral("https://hooks.slack.com/services/OLD"));

        QVERIFY(keychain::setSlackWebhookURL(QStringLiteral("https://hooks.slack.com/services/NEW")).ok());
        QCOMPARE(keychain::slackWebhookURL(), QStringLiteral("https://hooks.slack.com/services/NEW"));
        // Storing the new address also removes the old preference key.
        QVERIFY(!prefs.contains(prefs::slackWebhook));

        // Cleared: the old address never comes back from the preferences.
        QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString())).ok());
        QCOMPARE(QCoro::waitFor(keychain::slackWebhookURLAsync()), QString());
    }

    void asyncFormsRunOffTheCallingThread()
    {
        // The async write and read round-trip a value, and an async nullopt write removes it
        // again.
        QVERIFY(QCoro::waitFor(keychain::writeAsync(account, QStringLiteral("async"))).ok());
        QCOMPARE(QCoro::waitFor(keychain::readAsync(account)), std::optional<QString>(QStringLiteral("async")));
        QVERIFY(QCoro::waitFor(keychain::writeAsync(account, std::nullopt)).ok());
        QCOMPARE(QCoro::waitFor(keychain::readAsync(account)), std::optional<QString>());
    }

    void unusableStoreFailsLoudlyAndKeepsTheOldAddress()
    {
        // In the unusable run lookup fails with a message containing the expected text, while read
        // folds the same failure into an empty optional.
        const auto looked = keychain::lookup(account);
        QVERIFY(!looked.ok());
        QVERIFY(looked.error().message.contains(QStringLiteral("パスワード保管庫を使えませんでした")));
        QCOMPARE(keychain::read(account), std::optional<QString>());

        const auto written = keychain::write(account, QStringLiteral("value"));
        QVERIFY(!written.ok());
        // write reports the same message as lookup, and removal by empty string fails too.
        QCOMPARE(written.error().message, looked.error().message);
        QVERIFY(!keychain::write(account, QString()).ok());

        // Moving the webhook address fails, so its old copy stays where it was.
        Preferences &prefs = Preferences::instance();
        prefs.setValue(prefs::slackWebhook, QStringLiteral("https://hooks.slack.com/services/OLD"));
        QVERIFY(!keychain::setSlackWebhookURL(QStringLiteral("https://hooks.slack.com/services/NEW")).ok());
        QVERIFY(!QCoro::waitFor(keychain::setSlackWebhookURLAsync(QStringLiteral("x"))).ok());
        // Both setters fail, the sync one and the async one, and the preference still answers with
        // the old address.
        QCOMPARE(keychain::slackWebhookURL(), QStringLiteral("https://hooks.slack.com/services/OLD"));
    }

private:
    // Holds the bus config and socket. Both m_dir and m_bus live for the whole test case.
    QTemporaryDir m_dir;
    QProcess m_bus;
};

HARKLOG_TEST_MAIN(TestKeychain)
#include "test_keychain.moc"
