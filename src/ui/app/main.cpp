#include "main_window.h"

#include "capture/capture_filing.h"
#include "library/library.h"

#include <QApplication>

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
    harklog::MainWindow window(library);
    window.show();
    return app.exec();
}
