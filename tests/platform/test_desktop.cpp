// Revealing a file: a fake file manager on the test session bus, and the
// folder opened through a fake xdg-open when no file manager answers.
// The settings program that opens for sound and privacy.
#include "test_env.h"

#include "platform/desktop/desktop.h"
#include "common/fileio.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace harklog;

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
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
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QDBusConnection::sessionBus().isConnected())
            QSKIP("needs an X display and a session bus (run under scripts/test-env)");
        const QString bin = test::sandboxRoot() + QStringLiteral("/fake-bin");
        QDir().mkpath(bin);
        m_log = test::sandboxRoot() + QStringLiteral("/xdg-open.log");
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(m_log) + ".part\"\nmv \""
                     + QFile::encodeName(m_log) + ".part\" \"" + QFile::encodeName(m_log) + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        m_file = test::sandboxRoot() + QStringLiteral("/録音 #1/audio.m4a");
    }

    void revealSelectsTheFileInTheFileManager()
    {
        FakeFileManager manager;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        desktop::revealInFileManager(m_file);
        QTRY_COMPARE(manager.shown, QStringList{QUrl::fromLocalFile(m_file).toString(QUrl::FullyEncoded)});
        QVERIFY(!QFile::exists(m_log));

        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }

    void withoutAFileManagerTheFolderOpens()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.FileManager1")));
        desktop::revealInFileManager(m_file);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_log), 10000);
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().trimmed(), QUrl::fromLocalFile(QFileInfo(m_file).absolutePath()).toEncoded());
    }


    void privacySettingsOpensFirstFound()
    {
        // Fake settings programs on a private PATH, each noting how it was called.
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("calls"));
        auto fake = [&](const QString &name) {
            QFile f(bin.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >> '" + QFile::encodeName(log) + "'\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        fake(QStringLiteral("gnome-control-center"));
        fake(QStringLiteral("pavucontrol"));
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        auto calls = [&] {
            const auto text = fileio::readText(log);
            return text ? text->trimmed().split(u'\n') : QStringList();
        };

        desktop::openScreenRecordingPrivacySettings();
        QTRY_COMPARE(calls(), QStringList{QStringLiteral("gnome-control-center privacy")});
        QTest::qWait(200);
        QCOMPARE(calls().size(), 1); // only the first

        QFile::remove(bin.filePath(QStringLiteral("gnome-control-center")));
        QFile::remove(log);
        desktop::openScreenRecordingPrivacySettings();
        QTRY_COMPARE(calls(), QStringList{QStringLiteral("pavucontrol")});
        qputenv("PATH", savedPath);
    }

private:
    QString m_log;
    QString m_file;
};

HARKLOG_TEST_GUIAPP_MAIN(TestDesktop)
#include "test_desktop.moc"
