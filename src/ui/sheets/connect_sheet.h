#pragma once

#include <QDialog>

class QLabel;

namespace harklog {

class ConnectModel;

// The sheet that shows how to register the MCP server with AI clients.
class ConnectSheet : public QDialog {
    Q_OBJECT
public:
    // `serverPath` empty: the server beside the program.
    explicit ConnectSheet(QWidget *parent = nullptr, const QString &serverPath = {});

    ConnectModel &model() { return *m_model; }

private:
    ConnectModel *m_model;
    QLabel *m_copied;
};

} // namespace harklog
