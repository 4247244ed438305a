#include "main_window.h"

#include "library/library.h"

namespace harklog {

MainWindow::MainWindow(Library &library, QWidget *parent) : QMainWindow(parent), m_library(library)
{
    setWindowTitle(QStringLiteral("HARKLOG"));
    resize(1180, 780);
    setMinimumSize(900, 600);
}

} // namespace harklog
