#pragma once

#include <QString>
#include <QCoreApplication>
#include <QTest>

namespace harklog::test {

// Gives this test process a home of its own: HOME, XDG data/config/cache/runtime
// folders and TMPDIR under one fresh temporary folder, and TZ=Asia/Tokyo.
// Called before the Qt application object exists; the folder goes at exit.
void isolateEnvironment();

// The private root made by isolateEnvironment().
QString sandboxRoot();

// Runs a program to the end and returns its exit code (-1 when it cannot start).
int run(const QString &program, const QStringList &args, QByteArray *output = nullptr, int timeoutMs = 120000);

// True when `program` can be found on PATH.
bool haveTool(const QString &program);

// Gives this process (and its children) a session bus of its own, for tests
// that own a well-known name (a stand-in portal, notification server or file
// manager): on the one bus of scripts/test-env, tests running beside them would
// fight over the name or talk to the stand-in. Before the application object
// exists; the bus goes with the process. False (and the shared bus kept) when
// dbus-daemon cannot start.
bool usePrivateSessionBus();

// Starts an Xvfb of this process's own with `extraArgs` and points DISPLAY at
// it (Qt on xcb), for tests that change or read the state of the whole display
// (a window manager, the list of top-level windows). Before the application
// object exists; the server goes with the process. False when it cannot start.
bool usePrivateDisplay(const QStringList &extraArgs = {});

} // namespace harklog::test

// Like QTEST_GUILESS_MAIN / QTEST_MAIN, but inside the private environment.
// `Prepare` runs before the application object exists.
#define HARKLOG_TEST_MAIN_WITH(TestObject, AppClass, Prepare)                                                     \
    int main(int argc, char *argv[])                                                                              \
    {                                                                                                             \
        harklog::test::isolateEnvironment();                                                                      \
        Prepare;                                                                                                  \
        AppClass app(argc, argv);                                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                  \
        TestObject tc;                                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                \
        return QTest::qExec(&tc, argc, argv);                                                                     \
    }
#define HARKLOG_TEST_MAIN_IMPL(TestObject, AppClass) HARKLOG_TEST_MAIN_WITH(TestObject, AppClass, (void)0)

#define HARKLOG_TEST_MAIN(TestObject) HARKLOG_TEST_MAIN_IMPL(TestObject, QCoreApplication)
// For models and painting without widgets (include <QGuiApplication>).
#define HARKLOG_TEST_GUIAPP_MAIN(TestObject) HARKLOG_TEST_MAIN_IMPL(TestObject, QGuiApplication)
// For widgets (include <QApplication>).
#define HARKLOG_TEST_GUI_MAIN(TestObject) HARKLOG_TEST_MAIN_IMPL(TestObject, QApplication)
// On Qt's offscreen platform instead of the test display: focus and shortcuts
// behave there as on a desktop, which a bare Xvfb without a window manager does not.
#define HARKLOG_TEST_OFFSCREEN_MAIN(TestObject, AppClass)                                                         \
    HARKLOG_TEST_MAIN_WITH(TestObject, AppClass, qputenv("QT_QPA_PLATFORM", "offscreen"))
