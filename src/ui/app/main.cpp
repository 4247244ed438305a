#include "main_window.h"

#include "capture/capture_filing.h"
#include "library/capture_recovery.h"
#include "library/library.h"

#include <QApplication>
#include <QTimer>

#ifdef NDEBUG
namespace {

// The program keeps no log: Qt's own messages are dropped in release builds.
void quietMessageHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef NDEBUG
    qInstallMessageHandler(quietMessageHandler);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HARKLOG"));

    harklog::Library library;
    // Filing a capture reads the slides' text and the calendar's matching event.
    library.setFilingHooks(harklog::captureFilingHooks());
    // Files the recordings of a run that did not end (crash, power cut, logout);
    // the main window shows `notice` when anything was recovered.
    harklog::CaptureRecovery recovery(library);
    harklog::MainWindow window(library);
    window.show();
    // Once the window stands (and has allowed the calendar watch), without
    // holding up the start.
    QTimer::singleShot(0, &recovery, [&recovery] { recovery.recoverOrphans(); });
    return app.exec();
}
