/*
 * Checks the base platform pieces inside test_env's isolated environment. It covers folder paths
 * derived from the XDG variables, HOME and TMPDIR, and the Preferences singleton's file location,
 * permissions, change signal and reread from disk. It also covers prefs::splitAddresses.
 * foldersFollowXdg changes XDG_STATE_HOME case by case and puts the saved value back at the end.
 */
#include "test_env.h"

#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QFileInfo>
#include <QSignalSpy>

using namespace harklog;

class TestPlatformBase : public QObject {
    Q_OBJECT
private slots:
    void foldersFollowXdg()
    {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        QCOMPARE(paths::recordingsRoot(), data + QStringLiteral("/Quorvix/recordings"));
        QCOMPARE(paths::modelsRoot(), data + QStringLiteral("/Quorvix/models"));
        QCOMPARE(paths::calendarsRoot(), data + QStringLiteral("/Quorvix/calendars"));
        QCOMPARE(paths::home(), qEnvironmentVariable("HOME"));
        QCOMPARE(paths::temporary(), qEnvironmentVariable("TMPDIR"));

        // Capture folders under the state folder; an unset or relative value means ~/.local/state.
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        const QString home = qEnvironmentVariable("HOME");
        // A null QByteArray marks the case where the variable is unset, as opposed to set to a
        // value.
        const QList<QPair<QByteArray, QString>> cases = {
            {home.toUtf8() + "/state", home + QStringLiteral("/state/Quorvix/captures")},
            {QByteArray(), home + QStringLiteral("/.local/state/Quorvix/captures")},
            {"relative/state", home + QStringLiteral("/.local/state/Quorvix/captures")},
        };
        for (const auto &[value, expected] : cases) {
            if (value.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", value);
            QCOMPARE(paths::capturesRoot(), expected);
        }
        qputenv("XDG_STATE_HOME", saved);
    }

    void preferencesArePrivateAndAnnounceChanges()
    {
        Preferences &prefs = Preferences::instance();
        QCOMPARE(prefs.fileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quorvix/Quorvix.ini"));
        // The spy is attached before the two writes, so it counts exactly those writes, and the
        // first signal carries the changed key as its argument.
        QSignalSpy spy(&prefs, &Preferences::changed);
        // A read does not emit changed, so after one read and two writes the count is 2.
        QVERIFY(prefs.boolean(prefs::autoSummarize, true));
        prefs.setValue(prefs::tpl, QStringLiteral("議事録"));
        prefs.setValue(prefs::autoSummarize, false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), prefs::tpl);
        // Masking with 0x0077 keeps only the group and other permission bits. None may be set, so
        // only the owner can read or write the file.
        QCOMPARE(QFileInfo(prefs.fileName()).permissions() & 0x0077, QFileDevice::Permissions());

        prefs.reopen(); // read back from the file
        // The values written before reopen come back from the file.
        QCOMPARE(prefs.string(prefs::tpl), QStringLiteral("議事録"));
        QVERIFY(!prefs.boolean(prefs::autoSummarize, true));
        prefs.remove(prefs::tpl);
        QVERIFY(!prefs.contains(prefs::tpl));
        // remove also emits changed, which brings the count to 3.
        QCOMPARE(spy.count(), 3);
    }

    // The rows cover the separators splitAddresses accepts: commas, blanks, tabs, full-width and
    // Japanese list punctuation, and newlines. Empty pieces are dropped, and leading and trailing
    // blanks are trimmed.
    void ownAddressesSplitAtCommasAndBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        const QStringList two = {QStringLiteral("a@x.jp"), QStringLiteral("b@y.jp")};
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one") << QStringLiteral(" a@x.jp ") << QStringList{QStringLiteral("a@x.jp")};
        QTest::newRow("comma") << QStringLiteral("a@x.jp,b@y.jp") << two;
        QTest::newRow("comma and blank") << QStringLiteral("a@x.jp, b@y.jp") << two;
        QTest::newRow("blanks only") << QStringLiteral("a@x.jp \t b@y.jp") << two;
        QTest::newRow("full-width") << QStringLiteral("a@x.jp，b@y.jp\u3000") << two;
        QTest::newRow("touten and lines") << QStringLiteral("a@x.jp、\nb@y.jp") << two;
        QTest::newRow("empty pieces") << QStringLiteral(",, a@x.jp ,,b@y.jp,") << two;
    }

    void ownAddressesSplitAtCommasAndBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QCOMPARE(prefs::splitAddresses(text), addresses);
    }
};

HARKLOG_TEST_MAIN(TestPlatformBase)
#include "test_platform_base.moc"
