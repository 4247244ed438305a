// Renders every scene of the screenshot list into OUTDIR as PNG files, once in
// the light and once in the dark appearance.
// Usage: harklog_screenshots OUTDIR [NAME-FILTER]   (run by scripts/screenshots)
#include "scenes.h"

#include "ui/components/appearance.h"
#include "ui/components/look.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace harklog;

int main(int argc, char *argv[])
{
    // Fixture recordings and settings live in a folder of the tool's own,
    // never in the user's library.
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HARKLOG"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: harklog_screenshots OUTDIR [NAME-FILTER]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    style::setUpApplicationLook(app);

    screenshots::SceneList list;
    screenshots::addComponentScenes(list);
    screenshots::addDetailScenes(list);
    screenshots::addAppScenes(list);
    screenshots::addSettingsScenes(list);
    screenshots::addCaptureScenes(list);

    int written = 0;
    // Both appearances of one scene are taken one after the other, so a scene
    // that sets up its own fixtures leaves the next scene's intact in both.
    for (const screenshots::Scene &scene : list.scenes()) {
        if (!filter.isEmpty() && !scene.name.contains(filter))
            continue;
        for (const auto &[scheme, suffix] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
            Appearance::instance().setColorScheme(scheme);
            std::unique_ptr<QWidget> widget(scene.make());
            widget->setAttribute(Qt::WA_DontShowOnScreen, false);
            widget->setAutoFillBackground(true);
            widget->resize(scene.size);
            widget->show();
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < scene.settleMs)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            const QString file = out.filePath(scene.name + QLatin1Char('-') + QLatin1String(suffix) + ".png");
            if (!widget->grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(out.path()));
    return 0;
}
