#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace harklog::test {

// A stand-in for the `claude` tool: a shell script installed where the program
// looks for it (by default "~/.local/bin/claude" under the test's own HOME).
// Every run is logged (argv, environment, standard input, working folder and
// where its standard input and error came from) and plays a scripted reply.
//
//   test::FakeClaude claude;
//   claude.setReply({.out = "答え"});
//   ... run the code under test ...
//   QCOMPARE(claude.runs().size(), 1);
//   QCOMPARE(claude.runs()[0].input, prompt.toUtf8());
class FakeClaude {
public:
    struct Reply {
        QByteArray out;       // written to standard output
        QByteArray err;       // written to standard error
        int exitCode = 0;
        int delayMs = 0;      // sleep (in a child process) before answering
    };

    struct Run {
        QStringList arguments;                // argv[1..]
        QMap<QString, QString> environment;   // exactly what the tool was given
        QByteArray input;                     // standard input, read to its end
        QString workingFolder;
        QString inputPath;                    // what standard input was opened from
        QString errorPath;                    // what standard error was opened to
        QString inputMode;                    // octal mode of those files ("600")
        QString errorMode;
        QString folderMode;                   // octal mode of the input file's folder
        qint64 pid = 0;                       // the tool's process
        qint64 sleeperPid = 0;                // the child that sleeps for delayMs
    };

    // Installs the script at `path` (default: claudeCandidates' first entry,
    // "<HOME>/.local/bin/claude"), creating its folder; executable unless told not.
    explicit FakeClaude(const QString &path = QString(), bool executable = true);
    // Removes the script and its state.
    ~FakeClaude();
    FakeClaude(const FakeClaude &) = delete;
    FakeClaude &operator=(const FakeClaude &) = delete;

    QString path() const { return m_path; }

    // The reply of every run that has no queued reply (default: "OK", exit 0).
    void setReply(const Reply &reply);
    // Replies for the next runs, in order: the first queued reply answers the
    // first run after construction or reset(), and so on.
    void queueReply(const Reply &reply);

    // The runs so far, in the order they started.
    QList<Run> runs() const;
    // Forgets runs and queued replies.
    void reset();

private:
    void writeReply(const QString &folder, const Reply &reply) const;

    QString m_path;
    QString m_state;
    int m_queued = 0;
};

} // namespace harklog::test
