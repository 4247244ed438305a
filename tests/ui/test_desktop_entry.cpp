// The desktop entry against the running program: docks tie a window to its
// launcher by the window's class, which the entry names.
#include "test_env.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace harklog;

namespace {

// Reads the file at HARKLOG_DESKTOP_FILE and returns the trimmed value from the first line that
// starts with `key=`. Groups are not told apart. An unreadable file or a missing key gives an
// empty string.
QString entryValue(const QString &key)
{
    QFile f(QStringLiteral(HARKLOG_DESKTOP_FILE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

// The WM_CLASS of the top-level window of process `pid`, as xprop reads it.
QString windowClassOf(qint64 pid)
{
    QByteArray tree;
    // xwininfo lists the root window's children. Each line starts with indentation and a hex
    // window id, which the multiline pattern captures.
    if (test::run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")}, &tree) != 0)
        return {};
    static const QRegularExpression id(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption);
    for (auto m = id.globalMatch(QString::fromUtf8(tree)); m.hasNext();) {
        QByteArray props;
        test::run(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), m.next().captured(1), QStringLiteral("_NET_WM_PID"), QStringLiteral("WM_CLASS")},
                  &props);
        const QString text = QString::fromUtf8(props);
        // Only the window whose _NET_WM_PID equals pid counts. The newline in the pattern stops
        // pid 12 from matching 123.
        if (!text.contains(QStringLiteral("_NET_WM_PID(CARDINAL) = %1\n").arg(pid)))
            continue;
        static const QRegularExpression wmClass(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\""));
        const auto c = wmClass.match(text);
        if (c.hasMatch())
            return c.captured(2);
    }
    return {};
}

} // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT

private slots:
    void namesTheWindowClass()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !test::haveTool(QStringLiteral("xprop")))
            QSKIP("needs the X server of scripts/test-env and xprop");
        const QString entryClass = entryValue(QStringLiteral("StartupWMClass"));
        QVERIFY(!entryClass.isEmpty());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Forcing xcb puts the window on the X server, where xprop can read it.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(HARKLOG_BINARY), {QStringLiteral("-snapshot")});
        QVERIFY(program.waitForStarted());
        QString windowClass;
        // The assignment inside the condition keeps the class last found. The poll lasts up to 30
        // seconds because the window can appear well after the process starts.
        QTRY_VERIFY_WITH_TIMEOUT(!(windowClass = windowClassOf(program.processId())).isEmpty(), 30000);
        program.terminate();
        program.waitForFinished(10000);
        QCOMPARE(windowClass, entryClass);
    }
};

HARKLOG_TEST_MAIN(TestDesktopEntry)
#include "test_desktop_entry.moc"
