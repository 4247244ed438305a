// Revealing a file: a fake file manager on the test session bus, and the
// folder opened through a fake xdg-open when no file manager answers.
// The sound settings program that opens for the other side's sound.
#include "test_env.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_activation.h"
#include "common/fileio.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace harklog;

// Exported on the session bus under the FileManager1 interface name; it records the URIs that
// ShowItems is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Collects every URI passed to ShowItems, in call order, across calls.
    QStringList shown;
public slots:
    // With ExportAllSlots the slot is reachable by its name, so the name and argument types must
    // match the D-Bus ShowItems call. The startup id is ignored.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both tests that reveal a file need a display and a bus, so the whole class is skipped
        // when either is missing.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected())
            QSKIP("needs an X display and a session bus (run under scripts/test-env)");
        const QString bin = test::sandboxRoot() + QStringLiteral("/fake-bin");
        QDir().mkpath(bin);
        m_log = test::sandboxRoot() + QStringLiteral("/xdg-open.log");
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its arguments one per line to a .part file and then renames it to the
        // log. The log therefore appears only when complete, since
        // withoutAFileManagerTheFolderOpens reads it as soon as it exists.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(m_log) + ".part\"\nmv \""
                     + QFile::encodeName(m_log) + ".part\" \"" + QFile::encodeName(m_log) + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepended to PATH so this xdg-open is found before any system one.
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        // A non-ASCII folder name with a space and '#' checks URL encoding: left bare, '#' would
        // start a fragment and cut the path.
        m_file = test::sandboxRoot() + QStringLiteral("/録音 #1/audio.m4a");
    }

    void revealSelectsTheFileInTheFileManager()
    {
        FakeFileManager manager;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        // Registering both the object and the service name makes a file manager appear on the bus.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        desktop::revealInFileManager(m_file);
        // The call arrives through the event loop, so QTRY polls until the URI shows up, fully
        // percent-encoded.
        QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded)});
        // No xdg-open fallback runs when a file manager answers.
        QVERIFY(!QFile::exists(m_log));

        // Unregistered so withoutAFileManagerTheFolderOpens, which Qt Test runs next in
        // declaration order, finds no file manager.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    void withoutAFileManagerTheFolderOpens()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.FileManager1")));
        desktop::revealInFileManager(m_file);
        // Allows up to 10 s for the spawned script to run and rename its log.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_log), 10000);
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The fallback opens the containing folder, not the file, as an encoded file URL.
        QCOMPARE(log.readAll().trimmed(), QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()).toEncoded());
    }


    void soundSettingsOpenTheDesktopsOwnPanel_data()
    {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started"); // empty: nothing could be started
        const QStringList all{QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
                              QStringLiteral("pavucontrol")};
        // XDG_CURRENT_DESKTOP can list several names separated by colons, and GNOME is expected to
        // be recognised among them.
        QTest::newRow("GNOME") << QByteArray("ubuntu:GNOME") << all << QStringLiteral("gnome-control-center sound");
        QTest::newRow("KDE") << QByteArray("KDE") << all << QStringLiteral("systemsettings kcm_pulseaudio");
        QTest::newRow("another desktop") << QByteArray("XFCE") << all << QStringLiteral("pavucontrol");
        // When the desktop's own panel is not installed, the general mixer is used instead.
        QTest::newRow("GNOME without its panel") << QByteArray("GNOME") << QStringList{QStringLiteral("pavucontrol")}
                                                 << QStringLiteral("pavucontrol");
        QTest::newRow("no desktop, only KDE's") << QByteArray() << QStringList{QStringLiteral("systemsettings")}
                                                << QStringLiteral("systemsettings kcm_pulseaudio");
        // With nothing installed, openSoundSettings is expected to return false and start nothing.
        QTest::newRow("none installed") << QByteArray("GNOME") << QStringList() << QString();
    }

    void soundSettingsOpenTheDesktopsOwnPanel()
    {
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        // Stand-in settings programs on a private PATH, each noting how it was called.
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("calls"));
        for (const QString &name : installed) {
            QFile f(bin.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each program appends one line of its name and arguments, so the log shows how many
            // were started and how.
            f.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >> '" + QFile::encodeName(log) + "'\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray savedPath = qgetenv("PATH");
        const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        // PATH is replaced entirely, not extended, so only the programs written above can be
        // found.
        qputenv("PATH", QFile::encodeName(bin.path()));
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        const bool opened = desktop::openSoundSettings();
        // Restored right after the call and before any check, so a failing QCOMPARE cannot leave
        // the environment changed for later tests.
        qputenv("PATH", savedPath);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
        // A missing log means nothing was started, which gives an empty list.
        auto calls = [&] {
            const auto text = fileio::readText(log);
            return text ? text->trimmed().split(u'\n') : QStringList();
        };
        QCOMPARE(opened, !started.isEmpty());
        if (started.isEmpty()) {
            // Gives a wrongly started program time to write before checking that nothing ran.
            QTest::qWait(100);
            QCOMPARE(calls(), QStringList());
            return;
        }
        QTRY_COMPARE(calls(), QStringList{started});
        // A further wait, so a second program started after the first would also have logged and
        // be caught by the size check.
        QTest::qWait(200);
        QCOMPARE(calls().size(), 1); // only the first
    }

    // The click's time in an X11 startup token; Wayland tokens carry none.
    void activationTokenTime_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<quint32>("time");
        // The digits after a trailing _TIME are the X11 time.
        QTest::newRow("KDE on X11") << QStringLiteral("plasmashell-1234-host-notify_TIME8675309") << quint32(8675309);
        QTest::newRow("Wayland") << QStringLiteral("3c1f2e0b-7a5d-4f4e-9a3b-1c2d3e4f5a6b") << quint32(0);
        QTest::newRow("no digits") << QStringLiteral("app_TIME") << quint32(0);
        // The digits must run to the end of the token; a trailing "x" gives 0.
        QTest::newRow("not at the end") << QStringLiteral("app_TIME12x") << quint32(0);
        // 99999999999 exceeds 4294967295, the largest quint32, and gives 0 rather than a truncated
        // value.
        QTest::newRow("beyond 32 bits") << QStringLiteral("app_TIME99999999999") << quint32(0);
        QTest::newRow("empty") << QString() << quint32(0);
    }
    void activationTokenTime()
    {
        QFETCH(QString, token);
        QFETCH(quint32, time);
        QCOMPARE(desktop::tokenTime(token), time);
    }

private:
    // Log written by the xdg-open script; set in initTestCase.
    QString m_log;
    // Path of the file to reveal. Only its URL and its folder's URL are compared.
    QString m_file;
};

// A bus of its own for the stand-in file manager.
HARKLOG_TEST_MAIN_WITH(TestDesktop, QGuiApplication, harklog::test::usePrivateSessionBus())
#include "test_desktop.moc"
