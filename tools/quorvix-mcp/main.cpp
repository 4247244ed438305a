// quorvix-mcp: answers an MCP client (such as the `claude` tool) on standard
// input and output, one JSON-RPC message per line, until input ends.
#include "mcp_server.h"

#include "platform/paths.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Standard output carries the protocol alone: Qt's own messages stay out of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    harklog::mcp::Server server(harklog::paths::recordingsRoot());
    std::string line;
    while (std::getline(std::cin, line)) {
        if (const auto reply = server.handleLine(QByteArray::fromStdString(line))) {
            std::fwrite(reply->constData(), 1, size_t(reply->size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
