// Start-up of the program, offscreen: the median time from creating the
// application to the first painted main window, with a library of 10,000
// recordings next to an empty one, their ratio, and the resident memory
// after start. Each start is a fresh process (this program started again
// with "--child"), so that nothing is warm but the file system's cache.

#include "library/library.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/components/look.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace harklog;

namespace {

// Reads the "VmRSS:" line of /proc/self/status, which is given in kB. substr(6) drops the label,
// and stod skips the spaces and stops at " kB", so "VmRSS:   102400 kB" gives 102400 / 1024 =
// 100.0 MB. If there is no such line, it returns 0.
double residentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Takes the vector by value, so sorting leaves the caller's order alone. It needs at least one
// value. For an even count it returns the upper of the two middle values, and for the 7 kept
// rounds it returns index 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits for the window's first paint.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returning false lets the paint event go on to the window. The filter only notes that a
        // paint happened.
        return false;
    }
};

// Runs in the "--child" process. The clock starts before QApplication is built, so both times
// include creating the application. It prints one line of four space-separated fields, which
// start() parses: ms to the first paint, resident MB, the number of items listed, and ms to the
// paint after the library is read.
int child(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HARKLOG"));
    // As the program starts (src/ui/app/main.cpp).
    std::unique_ptr<Library> library = Application::loadLibrary([&app] {
        style::setUpApplicationLook(app);
        Application::preloadLook();
    });
    Application harklog({QStringLiteral("harklog"), QStringLiteral("-snapshot")}, std::move(library));
    FirstPaint paint;
    // Installed before show(), so the window's first paint cannot pass unseen.
    harklog.window().installEventFilter(&paint);
    harklog.show();
    // WaitForMoreEvents blocks until an event arrives, so this loop sleeps instead of spinning
    // while it waits.
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = clock.nsecsElapsed() / 1e6;
    // The list fills once the recordings are read, after the first paint
    // when the library is large.
    while (!harklog.library().isRead())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Clears the flag and asks for a repaint, so the paint counted next comes after the library is
    // read, not the first paint again.
    paint.painted = false;
    harklog.window().update();
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double listed = clock.nsecsElapsed() / 1e6;
    std::printf("%.3f %.1f %lld %.3f\n", ms, residentMB(), qlonglong(harklog.library().items().size()), listed);
    return 0;
}

// Also sets XDG_DATA_HOME in this parent process, then builds the recordings tree under dataHome.
// With count 0 only the empty folders are made. Each start() later passes dataHome to the child.
void makeLibrary(const QString &dataHome, int count)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString root = dataHome + QStringLiteral("/Quorvix/recordings");
    QDir().mkpath(root);
    const QDateTime base = QDateTime::currentDateTime().addDays(-500);
    for (int i = 0; i < count; ++i) {
        Recording r;
        // Recordings lie 4000 s apart, so the second-resolution ids never collide. For example, i
        // = 1 is base + 1h06m40s.
        r.date = base.addSecs(qint64(i) * 4000);
        r.id = r.date.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
        r.title = QStringLiteral("会議 %1").arg(i);
        // Durations cycle from 1800 to 2999 s, so i = 1199 gives 2999 and i = 1200 gives 1800
        // again.
        r.duration = 1800 + i % 1200;
        r.audioName = QStringLiteral("audio.m4a");
        r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        r.tags = QStringList{QStringLiteral("定例")};
        if (i % 4 == 0)
            r.group = QStringLiteral("営業");
        QDir().mkpath(root + u'/' + r.id);
        QFile f(root + u'/' + r.id + QStringLiteral("/info.json"));
        if (f.open(QIODevice::WriteOnly))
            f.write(r.encode().value_or(QByteArray()));
    }
}

struct Run {
    double ms = 0;
    double rss = 0;
    qlonglong items = 0;
    double listed = 0; // ms until the list is painted with every recording
};

// Runs this program again with "--child" under the offscreen platform. HOME and every XDG folder
// point into the sandbox, so no user settings or caches are read. It returns false on a timeout
// after 120 s, on a non-zero exit, or when the output is not exactly four fields.
bool start(const QString &self, const QString &sandbox, const QString &dataHome, Run &run)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), sandbox + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), sandbox + QStringLiteral("/cache"));
    env.insert(QStringLiteral("HOME"), sandbox);
    p.setProcessEnvironment(env);
    p.start(self, {QStringLiteral("--child")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 4)
        return false;
    run = Run{parts[0].toDouble(), parts[1].toDouble(), parts[2].toLongLong(), parts[3].toDouble()};
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Checked before any QCoreApplication exists, because child() builds its own QApplication.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    // The first argument is the recording count. A non-numeric argument gives 0 through atoi.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir sandbox;
    const QString empty = sandbox.path() + QStringLiteral("/empty");
    const QString full = sandbox.path() + QStringLiteral("/full");
    makeLibrary(empty, 0);
    makeLibrary(full, count);

    const int rounds = 7;
    std::vector<double> emptyMs, fullMs, fullRss, fullListed;
    // Eight starts per library, with the first dropped. That leaves 7 values per median.
    for (int round = 0; round < rounds + 1; ++round) {
        Run e, f;
        if (!start(QCoreApplication::applicationFilePath(), sandbox.path(), empty, e)
            || !start(QCoreApplication::applicationFilePath(), sandbox.path(), full, f) || f.items != count) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        if (round == 0)
            continue; // the first start only fills the caches
        emptyMs.push_back(e.ms);
        fullMs.push_back(f.ms);
        fullRss.push_back(f.rss);
        fullListed.push_back(f.listed);
    }
    std::printf("empty: %.1f ms to the first painted window\n", median(emptyMs));
    std::printf("median: %.1f ms with %d recordings\n", median(fullMs), count);
    // Full-library median over empty-library median. For example, 300 ms against 240 ms gives
    // 1.25.
    std::printf("ratio: %.2f (target <= 1.5)\n", median(fullMs) / median(emptyMs));
    std::printf("listed: %.1f ms until all %d recordings are in the painted list\n", median(fullListed), count);
    std::printf("rss: %.0f MB with %d recordings (target < 150 MB)\n", median(fullRss), count);
    return 0;
}
