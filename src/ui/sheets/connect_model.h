#pragma once

#include <QObject>
#include <QString>

namespace harklog {

// The MCP registration sheet without its widgets: the two registration texts
// for the companion server beside the program, and the confirmation after a copy.
class ConnectModel : public QObject {
    Q_OBJECT
public:
    // `serverPath`: the companion server's executable; by default the one beside the program.
    explicit ConnectModel(QString serverPath = {}, QObject *parent = nullptr);

    const QString &serverPath() const { return m_path; }
    QString config() const { return configText(m_path); }
    QString command() const { return commandText(m_path); }
    const QString &copied() const { return m_copied; }

    void copyConfig();
    void copyCommand();

    // The Claude desktop application's configuration: seven lines of JSON.
    static QString configText(const QString &path);
    // The Claude Code command line that registers the server for the user.
    static QString commandText(const QString &path);

signals:
    void copiedChanged();

private:
    void setCopied(const QString &text);

    QString m_path;
    QString m_copied;
};

} // namespace harklog
