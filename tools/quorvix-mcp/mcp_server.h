#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace harklog::mcp {

// One MCP server session over JSON-RPC 2.0: initialize, ping, tools/list and
// tools/call with the four recording tools. It only reads the recordings folder.
class Server {
public:
    explicit Server(QString recordingsRoot);

    // The reply to one line of input; absent for notifications (and for
    // replies to nothing, such as an empty line).
    std::optional<QByteArray> handleLine(const QByteArray &line);

private:
    std::optional<QJsonObject> handleMessage(const QJsonValue &message);
    QJsonObject callTool(const QString &name, const QJsonObject &args, bool &unknown) const;

    QString m_root;
};

} // namespace harklog::mcp
