/*
 * Installs a shell script at a chosen path that records each invocation into a per-instance state
 * folder under HOME and answers with prepared replies, then reads those records back for tests.
 * The constructor writes the script with the state folder built in, plus a default reply. setReply
 * and queueReply write the reply folders that the script picks by run number. runs() parses the
 * run folders in number order, and reset() clears runs and queued replies so that numbering
 * restarts at 1 on both sides. The script and the C++ side share only the file layout under
 * m_state, so file names such as "args", "out" or "delay" must match in both.
 */
#include "fake_claude.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace harklog::test {

namespace {

// Wraps s in single quotes for sh and turns each embedded quote into '\'' (close, escaped quote,
// reopen); e.g. a'b becomes 'a'\''b'.
QString shellQuote(const QString &s)
{
    QString out = s;
    out.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + out + u'\'';
}

// A failed open or a short write aborts the test process via qFatal instead of leaving a
// half-written script or reply.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("fake claude: cannot write %s", qPrintable(path));
}

// Returns an empty array when the file is missing, so runs() tolerates records a run never wrote,
// such as "sleeper" when the reply had no delay.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Trimming drops the trailing newline that echo, readlink and stat write.
QString readLine(const QString &path)
{
    return QString::fromUtf8(readFile(path)).trimmed();
}

// The script logs what it was given before it reads its input, then plays the
// reply for its run number (or the default one).
const char scriptBody[] = R"SH(
PATH=/usr/bin:/bin; export PATH
n=1
while ! mkdir "$state/runs/$n" 2>/dev/null; do n=$((n+1)); done
d="$state/runs/$n"
echo $$ > "$d/pid"
for a in "$@"; do printf '%s\0' "$a"; done > "$d/args"
cat /proc/$$/environ > "$d/env"
readlink /proc/$$/cwd > "$d/cwd"
readlink /proc/$$/fd/0 > "$d/in_path"
readlink /proc/$$/fd/2 > "$d/err_path"
stat -L -c %a "$(cat "$d/in_path")" > "$d/in_mode"
stat -L -c %a "$(cat "$d/err_path")" > "$d/err_mode"
stat -c %a "$(dirname "$(cat "$d/in_path")")" > "$d/folder_mode"
cat > "$d/input"
r="$state/replies/$n"
[ -d "$r" ] || r="$state/reply"
delay=$(cat "$r/delay")
if [ "$delay" != "0" ]; then
  sleep "$delay" &
  echo $! > "$d/sleeper"
  wait $!
fi
cat "$r/out"
cat "$r/err" >&2
touch "$d/done"
exit "$(cat "$r/exit")"
)SH";

} // namespace

// The default path is resolved against HOME when constructed, so it follows whatever HOME the test
// environment set beforehand.
FakeClaude::FakeClaude(const QString &path, bool executable)
    : m_path(path.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/bin/claude") : path)
{
    // A random UUID suffix keeps the state folders of several instances apart.
    m_state = QDir::homePath() + QStringLiteral("/.fake-claude-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(m_state + QStringLiteral("/runs"));
    QDir().mkpath(m_state + QStringLiteral("/replies"));
    QDir().mkpath(m_state + QStringLiteral("/reply"));
    // Gives the script's fallback folder its files up front, so a run with no queued reply answers
    // "OK" with exit 0 and no delay.
    writeReply(m_state + QStringLiteral("/reply"), Reply{"OK", {}, 0, 0});

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Drops whatever was at the path before the script is written.
    QFile::remove(m_path);
    // The state path is prepended as a shell assignment because the script body builds every file
    // path from $state.
    const QByteArray script = "#!/bin/sh\nstate=" + shellQuote(m_state).toUtf8() + scriptBody;
    writeFile(m_path, script);
    // Owner read/write only; with executable false the file exists but cannot be run.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(m_path, perms);
}

FakeClaude::~FakeClaude()
{
    QFile::remove(m_path);
    QDir(m_state).removeRecursively();
}

// The delay is stored in seconds with three decimals for sleep, e.g. delayMs 1500 becomes "1.500".
// Zero or a negative value stores "0", which the script treats as no sleep at all.
void FakeClaude::writeReply(const QString &folder, const Reply &reply) const
{
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/out"), reply.out);
    writeFile(folder + QStringLiteral("/err"), reply.err);
    writeFile(folder + QStringLiteral("/exit"), QByteArray::number(reply.exitCode));
    writeFile(folder + QStringLiteral("/delay"),
              reply.delayMs <= 0 ? QByteArray("0") : QByteArray::number(reply.delayMs / 1000.0, 'f', 3));
}

void FakeClaude::setReply(const Reply &reply)
{
    writeReply(m_state + QStringLiteral("/reply"), reply);
}

void FakeClaude::queueReply(const Reply &reply)
{
    // Pre-increment makes the first queued reply "replies/1", matching the script's first run
    // folder "runs/1". The script claims run numbers with mkdir, so concurrent runs get distinct
    // numbers.
    writeReply(m_state + QStringLiteral("/replies/") + QString::number(++m_queued), reply);
}

QList<FakeClaude::Run> FakeClaude::runs() const
{
    QList<Run> out;
    // Stops at the first missing run folder, relying on the script claiming numbers consecutively
    // from 1.
    for (int n = 1;; ++n) {
        const QString d = m_state + QStringLiteral("/runs/") + QString::number(n);
        if (!QFileInfo(d).isDir())
            break;
        Run run;
        const QByteArray args = readFile(d + QStringLiteral("/args"));
        if (!args.isEmpty()) {
            // The args file ends every argument with a NUL, so dropping the last byte before
            // splitting avoids an empty trailing entry; e.g. "-p\0x\0" gives ["-p", "x"]. An empty
            // file means no arguments.
            const QList<QByteArray> parts = args.left(args.size() - 1).split('\0');
            for (const QByteArray &a : parts)
                run.arguments << QString::fromUtf8(a);
        }
        const QByteArray env = readFile(d + QStringLiteral("/env"));
        // The /proc environ file holds NUL-separated NAME=VALUE entries. Entries with no '=' or a
        // leading '=' are skipped, and only the first '=' splits, so values may contain '='.
        for (const QByteArray &entry : env.split('\0')) {
            const qsizetype eq = entry.indexOf('=');
            if (eq > 0)
                run.environment.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
        }
        run.input = readFile(d + QStringLiteral("/input"));
        run.workingFolder = readLine(d + QStringLiteral("/cwd"));
        run.inputPath = readLine(d + QStringLiteral("/in_path"));
        run.errorPath = readLine(d + QStringLiteral("/err_path"));
        run.inputMode = readLine(d + QStringLiteral("/in_mode"));
        run.errorMode = readLine(d + QStringLiteral("/err_mode"));
        run.folderMode = readLine(d + QStringLiteral("/folder_mode"));
        // A missing pid or sleeper file reads as empty and converts to 0.
        run.pid = readLine(d + QStringLiteral("/pid")).toLongLong();
        run.sleeperPid = readLine(d + QStringLiteral("/sleeper")).toLongLong();
        out << run;
    }
    return out;
}

void FakeClaude::reset()
{
    // Only runs and queued replies are cleared; the default reply set by setReply stays.
    QDir(m_state + QStringLiteral("/runs")).removeRecursively();
    QDir(m_state + QStringLiteral("/replies")).removeRecursively();
    QDir().mkpath(m_state + QStringLiteral("/runs"));
    QDir().mkpath(m_state + QStringLiteral("/replies"));
    m_queued = 0;
}

} // namespace harklog::test
