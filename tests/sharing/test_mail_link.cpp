// The thank-you mail link handed to the desktop's opener (a fake xdg-open on
// PATH) under Xvfb.
#include "test_env.h"

#include "sharing/mail.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace harklog;

class TestMailLink : public QObject {
    Q_OBJECT
private slots:
    // Skips when no X display is set. Otherwise it writes a fake xdg-open into the sandbox and
    // puts it first on PATH. The fake records the argument count and then each argument on its own
    // line, which lets the test see exactly what the opener was given.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under scripts/test-env)");
        const QString bin = test::sandboxRoot() + QStringLiteral("/fake-bin");
        QDir().mkpath(bin);
        m_log = test::sandboxRoot() + QStringLiteral("/xdg-open.log");
        QFile script(bin + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes to a .part file and then renames it onto the log. The test only waits
        // for the log to exist, so the rename makes sure it never reads a half-written file.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + QFile::encodeName(m_log) + ".part\"\nmv \""
                     + QFile::encodeName(m_log) + ".part\" \"" + QFile::encodeName(m_log) + "\"\n");
        script.close();
        // Owner read, write and execute bits; without the execute bit the script could not be run
        // as a command.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepending rather than appending lets the fake win the PATH lookup over any real
        // xdg-open.
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    }

    void opensTheEncodedLink()
    {
        // The expected link is built with the same helpers the opener uses, so the test checks the
        // hand-off and not the encoding rules.
        Recording r;
        r.title = QStringLiteral("定例 & 振り返り");
        // One attendee has a display name and one is a bare address. The prefix check shows that
        // only the addresses go into the mailto link, joined by a comma in the same order.
        r.attendees = QStringList{QStringLiteral("山田 <yamada@example.com>"), QStringLiteral("b@example.org")};
        const QString summary = QStringLiteral("## 決定\n- **来週**リリース");
        const QStringList to = sharing::emailAddresses(r);
        const QByteArray expected = sharing::thankYouMailUrl(r, summary, to).toEncoded();
        QVERIFY(expected.startsWith("mailto:yamada@example.com,b@example.org?subject="));

        sharing::openThankYouMail(r, summary, to);
        // The opener runs as a separate process, so the log is polled for up to 10 seconds instead
        // of read at once.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_log), 10000);
        QFile log(m_log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // One argument, exactly the encoded link.
        QCOMPARE(log.readAll(), "1\n" + expected + '\n');
    }

private:
    // Path of the fake opener's log, set in initTestCase and read by opensTheEncodedLink.
    QString m_log;
};

HARKLOG_TEST_MAIN_IMPL(TestMailLink, QGuiApplication)
#include "test_mail_link.moc"
