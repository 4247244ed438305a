#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace harklog::mcp {

struct Request;

// One MCP server session over JSON-RPC 2.0: initialize, ping, tools/list and
// tools/call with the four recording tools. It only reads the recordings folder,
// by the same rules as the program (see library/recording_files.h).
class Server {
public:
    // Most messages one batch may hold; a larger batch is refused whole.
    static constexpr int maxBatch = 50;
    // Longest input line read; a longer one is answered with a parse error.
    static constexpr qsizetype maxLineBytes = qsizetype(1) << 20;

    explicit Server(QString recordingsRoot);

    // The reply to one line of input; absent for notifications (and for
    // replies to nothing, such as an empty line). The recordings are listed,
    // and each recording's folder looked into, at most once per line, however
    // many calls a batch holds.
    std::optional<QByteArray> handleLine(const QByteArray &line);
    // The reply to a line that is not JSON (or longer than maxLineBytes).
    static QByteArray parseError();

private:
    std::optional<QJsonObject> handleMessage(const QJsonValue &message, Request &request) const;

    QString m_root;
};

} // namespace harklog::mcp
