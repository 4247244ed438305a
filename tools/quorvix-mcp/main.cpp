// quorvix-mcp: answers an MCP client (such as the `claude` tool) on standard
// input and output, one JSON-RPC message per line, until input ends.
#include "mcp_server.h"

#include "platform/paths.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

void reply(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Standard output carries the protocol alone: Qt's own messages stay out of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    using harklog::mcp::Server;
    Server server(harklog::paths::recordingsRoot());
    // Lines are read within a bound: a client that never sends a line break
    // gets a parse error for the overlong line, not all of our memory.
    QByteArray line;
    bool overlong = false;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        for (const char *p = chunk, *end = chunk + n; p < end;) {
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = newline ? newline : end;
            if (!overlong) {
                line.append(p, stop - p);
                if (line.size() > Server::maxLineBytes) {
                    overlong = true;
                    line.clear();
                }
            }
            p = stop;
            if (!newline)
                break;
            ++p;
            if (overlong)
                reply(Server::parseError());
            else if (const auto answer = server.handleLine(line))
                reply(*answer);
            line.clear();
            overlong = false;
        }
    }
    if (overlong)
        reply(Server::parseError());
    else if (const auto answer = server.handleLine(line))
        reply(*answer);
    return 0;
}
