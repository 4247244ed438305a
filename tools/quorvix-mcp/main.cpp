// quorvix-mcp: answers an MCP client (such as the `claude` tool) on standard
// input and output, one JSON-RPC message per line, until input ends.
#include "mcp_server.h"

#include "platform/paths.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void reply(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // The client waits for each answer with its end of the pipe open.
    std::fflush(stdout);
}

// Splits the input into lines within a bound: a client that never sends a
// line break gets a parse error for the overlong line, not all of our memory.
class Lines {
public:
    explicit Lines(harklog::mcp::Server &server) : m_server(server) {}

    void feed(const char *p, const char *end)
    {
        while (p < end) {
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = newline ? newline : end;
            if (!m_overlong) {
                m_line.append(p, stop - p);
                if (m_line.size() > harklog::mcp::Server::maxLineBytes) {
                    m_overlong = true;
                    m_line.clear();
                    m_line.squeeze();
                }
            }
            if (!newline)
                return;
            answer();
            p = newline + 1;
        }
    }

    // Input ended: a last line without its line break still counts.
    void finish()
    {
        if (m_overlong || !m_line.isEmpty())
            answer();
    }

private:
    void answer()
    {
        if (m_overlong)
            reply(harklog::mcp::Server::parseError());
        else if (const auto answer = m_server.handleLine(m_line))
            reply(*answer);
        m_line.clear();
        m_overlong = false;
    }

    harklog::mcp::Server &m_server;
    QByteArray m_line;
    bool m_overlong = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Standard output carries the protocol alone: Qt's own messages stay out of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    harklog::mcp::Server server(harklog::paths::recordingsRoot());
    Lines lines(server);
    // read(2) hands over whatever has arrived; a buffered read would wait for
    // a full buffer while the client waits for the answer to its one line.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lines.feed(chunk, chunk + n);
    }
    lines.finish();
    return 0;
}
