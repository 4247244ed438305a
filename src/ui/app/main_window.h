#pragma once

#include <QMainWindow>

namespace harklog {

class Library;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Library &library, QWidget *parent = nullptr);

private:
    Library &m_library;
};

} // namespace harklog
