#include "application.h"

#include "library/library.h"
#include "platform/session/single_instance.h"
#include "ui/components/look.h"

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
    QApplication::setDesktopFileName(harklog::Application::desktopId);

    // One program per user: a second start brings the first one's window up
    // instead of starting a second recorder.
    harklog::SingleInstance instance(harklog::Application::desktopId);
    if (!instance.claim())
        return 0;

    std::unique_ptr<harklog::Library> library = harklog::Application::loadLibrary([&app] {
        harklog::style::setUpApplicationLook(app);
        harklog::Application::preloadLook();
    });
    harklog::Application harklog(QApplication::arguments(), std::move(library));
    QObject::connect(&instance, &harklog::SingleInstance::activated, &harklog, [&harklog] { harklog.raise(); });
    harklog.show();
    return app.exec();
}
