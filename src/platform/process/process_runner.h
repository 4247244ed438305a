#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace harklog::process {

// One child process, described exactly: nothing of the program's own
// environment reaches the child unless it is listed here.
struct Command {
    QString program;            // absolute path of the executable
    QStringList arguments;      // argv[1..], passed unchanged
    QStringList environment;    // "NAME=value" entries, the child's whole environment
    QString workingFolder;
    QString standardInputFile;  // empty: the child reads end of file at once
    QString standardErrorFile;  // empty: standard error is discarded
};

struct Outcome {
    int exitCode = -1;
    bool crashed = false;       // ended by a signal (also when ended at quit)
    QByteArray standardOutput;  // everything the child wrote, read to its end
};

// Runs the child and waits for it without blocking any thread: the caller's
// coroutine resumes on the main thread once the child has ended and its
// output is read. The child leads a process group of its own, so that ending
// it at quit also ends whatever it started. Failure only when it cannot start
// (domain "Outbound").
QCoro::Task<Result<Outcome>> run(Command command);

// Ends every running child (and its process group) now: a short grace after
// SIGTERM, then SIGKILL. Called by the application at quit (connected on the
// first run); nothing waits for a child beyond that.
void endRunningChildren();

// Number of children running now.
int runningChildren();

} // namespace harklog::process
