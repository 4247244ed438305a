/*
 * Prepares the test process. isolateEnvironment creates a private temporary root, points HOME, the
 * XDG folders and TMPDIR into it, and removes the root at exit unless HARKLOG_KEEP_TEST_ROOT is
 * set. run() executes a tool synchronously with a timeout, and haveTool looks one up on PATH.
 * usePrivateSessionBus and usePrivateDisplay fork a bus daemon or a virtual X server that reports
 * its address through a pipe, then export the matching variables; the child gets SIGTERM when this
 * process ends. The bus places its socket under the root, so isolateEnvironment must run first.
 */
#include "test_env.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

namespace harklog::test {

static QString g_root;

// Any non-empty HARKLOG_KEEP_TEST_ROOT keeps the folder for inspection.
static void removeRoot()
{
    if (!g_root.isEmpty() && qEnvironmentVariableIsEmpty("HARKLOG_KEEP_TEST_ROOT"))
        QDir(g_root).removeRecursively();
}

void isolateEnvironment()
{
    const char *base = std::getenv("TMPDIR");
    // Reads the caller's TMPDIR, which is replaced below by a folder inside the new root. mkdtemp
    // fills the X's with a unique name and creates the folder with mode 0700.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/harklog-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_root = QString::fromLocal8Bit(pattern.c_str());

    const auto make = [](const char *var, const char *sub) {
        const QString path = g_root + u'/' + QString::fromLatin1(sub);
        QDir().mkpath(path);
        // Only the named leaf is made owner-only; e.g. home/.local, created as a parent of
        // home/.local/share, keeps the default mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, QFile::encodeName(path));
    };
    make("HOME", "home");
    make("XDG_DATA_HOME", "home/.local/share");
    make("XDG_CONFIG_HOME", "home/.config");
    make("XDG_CACHE_HOME", "home/.cache");
    make("XDG_STATE_HOME", "home/.local/state");
    make("TMPDIR", "tmp");
    // Keep the session's runtime folder (the sound server and bus sockets live
    // there) but give Qt a private one when none is set.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        make("XDG_RUNTIME_DIR", "runtime");
    // tzset is called right away so the C library's local-time functions use the new TZ.
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    std::atexit(removeRoot);
}

QString sandboxRoot()
{
    return g_root;
}

// Standard output and error are merged into *output. Returns -1 if the program cannot start,
// crashes, or outlasts timeoutMs (it is then killed); otherwise returns its exit code.
int run(const QString &program, const QStringList &args, QByteArray *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

namespace {

// PIDs of forked servers, sent SIGTERM at exit.
std::vector<pid_t> g_servers;

void stopServers()
{
    for (const pid_t pid : g_servers)
        ::kill(pid, SIGTERM);
}

// Starts `argv` (whose `{fd}` is replaced by the number of a pipe it writes its
// address to), gone with this process, and returns the first line it writes.
std::string startServer(std::vector<std::string> argv)
{
    // The child inherits both pipe ends. The write end's number replaces "{fd}", e.g.
    // "--print-address={fd}" becomes "--print-address=5", so the server writes its address there.
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    for (std::string &arg : argv) {
        if (const auto at = arg.find("{fd}"); at != std::string::npos)
            arg.replace(at, 4, std::to_string(fds[1]));
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char c = 0;
    // Reads one byte at a time up to a newline or EOF. The parent has closed its write end, so a
    // child that fails exec (exit 127) ends the read with an empty line. If fork failed, nothing
    // is read and an empty string is returned.
    while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(fds[0]);
    if (pid > 0) {
        // stopServers is registered only once, with the first server.
        if (g_servers.empty())
            std::atexit(stopServers);
        g_servers.push_back(pid);
    }
    return line;
}

} // namespace

bool usePrivateSessionBus()
{
    if (!haveTool(QStringLiteral("dbus-daemon")))
        return false;
    // The bus creates its socket under the sandbox root, and the address it prints is exported as
    // DBUS_SESSION_BUS_ADDRESS.
    const std::string address = startServer({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                             "--address=unix:tmpdir=" + QFile::encodeName(g_root).toStdString(),
                                             "--print-address={fd}"});
    if (address.empty())
        return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return true;
}

bool usePrivateDisplay(const QStringList &extraArgs)
{
    if (!haveTool(QStringLiteral("Xvfb")))
        return false;
    // -displayfd makes Xvfb pick a free display number and write it to the pipe; e.g. "99" becomes
    // DISPLAY ":99", and QT_QPA_PLATFORM=xcb points Qt at that display.
    std::vector<std::string> argv{"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
    for (const QString &arg : extraArgs)
        argv.push_back(arg.toStdString());
    const std::string display = startServer(std::move(argv));
    if (display.empty())
        return false;
    ::setenv("DISPLAY", (':' + display).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

} // namespace harklog::test
