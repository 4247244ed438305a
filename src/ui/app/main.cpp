#include "main_window.h"

#include "capture/calendar_link.h"
#include "capture/capture_filing.h"
#include "library/capture_recovery.h"
#include "library/library.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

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
    // Once the window stands, without holding up the start. The calendar names
    // a recovered meeting only once its watch is allowed, which setup grants.
    QTimer::singleShot(0, &recovery, [&recovery] {
        auto &calendar = harklog::CalendarLink::shared();
        if (harklog::Preferences::instance().boolean(harklog::prefs::setupDone, harklog::prefs::setupDoneDefault)
            && !calendar.granted())
            calendar.start();
        recovery.recoverOrphans();
    });
    return app.exec();
}
