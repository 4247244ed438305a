#include "test_env.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <ctime>
#include <string>

namespace harklog::test {

static QString g_root;

static void removeRoot()
{
    if (!g_root.isEmpty() && qEnvironmentVariableIsEmpty("HARKLOG_KEEP_TEST_ROOT"))
        QDir(g_root).removeRecursively();
}

void isolateEnvironment()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/harklog-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_root = QString::fromLocal8Bit(pattern.c_str());

    const auto make = [](const char *var, const char *sub) {
        const QString path = g_root + u'/' + QString::fromLatin1(sub);
        QDir().mkpath(path);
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
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    std::atexit(removeRoot);
}

QString sandboxRoot()
{
    return g_root;
}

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

} // namespace harklog::test
