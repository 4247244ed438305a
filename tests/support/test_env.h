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
