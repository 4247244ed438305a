// A program that records a meeting until it is killed: it starts the
// recorder, prints "started <capture folder>" and types the memo given as its
// argument, as a user would, a few characters at a time.
#include "capture/meeting_recorder.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    harklog::MeetingRecorder recorder;
    recorder.start();
    if (!recorder.recording()) {
        std::fprintf(stderr, "%s\n", recorder.message().toUtf8().constData());
        return 1;
    }
    std::printf("started %s\n", recorder.folder().toUtf8().constData());
    std::fflush(stdout);

    const QString memo = app.arguments().value(1);
    QTimer typing;
    typing.setInterval(100);
    QObject::connect(&typing, &QTimer::timeout, &recorder, [&] {
        const qsizetype typed = recorder.memo().size();
        if (typed >= memo.size()) {
            typing.stop();
            return;
        }
        recorder.setMemo(memo.left(typed + 3));
    });
    typing.start();
    return app.exec();
}
