/*
 * Runs one external command as a coroutine and tracks each live child so that all of them can be
 * ended at quit. run starts the child in a process group of its own with only the given
 * environment and gathers its standard output as it arrives. It records the child in running()
 * while it lives and resumes once the child finishes or fails to start. On the first run,
 * endRunningChildren is hooked to aboutToQuit; it sends every recorded group SIGTERM, then
 * SIGKILL.
 */
#include "process_runner.h"
#include "process_strings.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QHash>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace harklog::process {

namespace {

// Children running now with the id of their process group; main thread only.
QHash<QProcess *, qint64> &running()
{
    static QHash<QProcess *, qint64> children;
    return children;
}

void connectQuitOnce()
{
    static bool connected = false;
    // Without an application object nothing is marked, so a later call tries again.
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     [] { endRunningChildren(); });
}

void signalGroup(qint64 group, int sig)
{
    // A zero id means there is no process; kill with -0 would signal the caller's own group.
    if (group > 0)
        ::kill(-pid_t(group), sig);
}

// Tells the coroutine that the child is over, whether it ran or never started.
class Ending : public QObject {
    Q_OBJECT
public:
    bool over = false;
    // Both finished and a start failure call this, but ended is emitted only once.
    void finish()
    {
        if (!over) {
            over = true;
            emit ended();
        }
    }
signals:
    void ended();
};

} // namespace

QCoro::Task<Result<Outcome>> run(Command command)
{
    connectQuitOnce();

    QProcess child;
    child.setProgram(command.program);
    child.setArguments(command.arguments);
    QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
    // Cleared, so the child sees only the entries of command.environment. Entries with no '=' or
    // with an empty name, such as "=x", are skipped.
    env.clear();
    for (const QString &entry : command.environment) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(command.workingFolder);
    child.setStandardInputFile(command.standardInputFile.isEmpty() ? QProcess::nullDevice() : command.standardInputFile);
    child.setStandardErrorFile(command.standardErrorFile.isEmpty() ? QProcess::nullDevice() : command.standardErrorFile,
                               QIODevice::Append);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs in the child before exec: the child becomes leader of a new group whose id equals its
    // pid, and that id is the one stored in running().
    child.setChildProcessModifier([] { ::setpgid(0, 0); });

    Ending ending;
    QByteArray output;
    bool started = false;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &ending,
                     [&] { output += child.readAllStandardOutput(); });
    QObject::connect(&child, &QProcess::started, &ending, [&] {
        started = true;
        running().insert(&child, child.processId());
    });
    QObject::connect(&child, &QProcess::finished, &ending, [&] { ending.finish(); });
    QObject::connect(&child, &QProcess::errorOccurred, &ending, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            ending.finish();
    });

    // A start failure may already have called finish, so ended is awaited only while the child is
    // not over.
    child.start(QIODevice::ReadOnly);
    if (!ending.over)
        co_await qCoro(&ending, &Ending::ended);
    running().remove(&child);

    if (!started || child.error() == QProcess::FailedToStart)
        co_return Error{domains::outbound, 1, strings::process::startFailed};

    // Picks up output still buffered after the last readyReadStandardOutput.
    output += child.readAllStandardOutput();
    Outcome outcome;
    outcome.crashed = child.exitStatus() == QProcess::CrashExit;
    // A crashed child is reported with exit code -1.
    outcome.exitCode = outcome.crashed ? -1 : child.exitCode();
    outcome.standardOutput = std::move(output);
    co_return outcome;
}

void endRunningChildren()
{
    // Iterates over a copy, so children removed from running() during the waits below do not
    // disturb the loops.
    const auto children = running();
    if (children.isEmpty())
        return;
    for (auto it = children.begin(); it != children.end(); ++it)
        signalGroup(it.value(), SIGTERM);
    // All children share one 500 ms grace period; the clamp to 1 keeps each wait positive once
    // that time is spent.
    QDeadlineTimer grace(500);
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it.key()->state() != QProcess::NotRunning)
            it.key()->waitForFinished(int(qMax<qint64>(grace.remainingTime(), 1)));
    }
    for (auto it = children.begin(); it != children.end(); ++it) {
        // The group may outlive its leader (a grandchild that ignored SIGTERM).
        signalGroup(it.value(), SIGKILL);
        if (it.key()->state() != QProcess::NotRunning)
            it.key()->kill();
    }
}

int runningChildren()
{
    return int(running().size());
}

} // namespace harklog::process

#include "process_runner.moc"
