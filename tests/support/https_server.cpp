/*
 * Serves HTTP or HTTPS on a loopback port, with a test-supplied handler that decides each reply,
 * including delays, hang-ups, silence, file-streamed bodies and mismatched lengths. start() builds
 * a TCP or TLS server. Each accepted socket gets a Connection parented to it, which parses
 * requests from its buffer, appends them to the server's request list, calls the handler and
 * writes the response. Certificate pairs are generated by running openssl, once per process each.
 * The trusted one is also added to the process's default TLS configuration. Connections hold raw
 * pointers to the server's handler and request list, so the server must outlive its sockets'
 * traffic.
 */
#include "https_server.h"

#include "test_env.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace harklog::test {

namespace {

struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

TestIdentity makeIdentity(bool trusted)
{
    {
        TestIdentity out;
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const int rc = run(QStringLiteral("openssl"),
                           {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                            QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                            QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        if (rc != 0)
            return out;
        QFile c(cert), k(key);
        if (c.open(QIODevice::ReadOnly))
            out.certificate = QSslCertificate(&c, QSsl::Pem);
        if (k.open(QIODevice::ReadOnly))
            out.key = QSslKey(&k, QSsl::Ec, QSsl::Pem);
        if (trusted) {
            // Trusted by every request the process makes from now on.
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificate(out.certificate);
            QSslConfiguration::setDefaultConfiguration(conf);
        }
        return out;
    }
}

// Function-local statics build each pair only on first use and only once per process. The
// untrusted pair is never added to the default configuration, so clients in this process reject
// it.
const TestIdentity &identity(bool trusted = true)
{
    static const TestIdentity good = makeIdentity(true);
    if (trusted)
        return good;
    static const TestIdentity stranger = makeIdentity(false);
    return stranger;
}

// Supplies only the reason phrase of the status line; codes not listed get "Status".
const char *reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 418: return "I'm a teapot";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// One connection: reads requests one after another and answers each.
class Connection : public QObject {
public:
    // Parented to the socket, so it is destroyed with the socket when deleteLater runs after the
    // disconnect. Bytes that arrived before construction raise no new readyRead, hence the queued
    // call.
    Connection(QTcpSocket *socket, HttpsServer::Handler *handler, QList<HttpsServer::Request> *log)
        : QObject(socket), m_socket(socket), m_handler(handler), m_log(log)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadable);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &Connection::onReadable);
    }

private:
    // Waits for the blank line that ends the headers, then for Content-Length body bytes; e.g.
    // headers ending at offset 100 with content-length 5 need 109 bytes buffered. After the first
    // request gets a reply, m_busy stays set, so later bytes are only buffered; each response
    // closes the connection anyway.
    void onReadable()
    {
        m_buffer += m_socket->readAll();
        while (!m_busy) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            HttpsServer::Request req;
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            // The request line is split on single spaces; the method and target are its first two
            // fields and the version is ignored.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            // Header names are trimmed and lower-cased. A repeated header keeps its last value
            // because insert overwrites.
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            // A missing or non-numeric Content-Length counts as 0, so such bodies are not read.
            const qsizetype length = req.headers.value("content-length", "0").toLongLong();
            if (m_buffer.size() < headerEnd + 4 + length)
                return;
            req.body = m_buffer.mid(headerEnd + 4, length);
            m_buffer.remove(0, headerEnd + 4 + length);
            m_log->append(req);
            // With no handler set, the default Reply answers 200 with an empty body typed as JSON.
            const HttpsServer::Reply reply = *m_handler ? (*m_handler)(req) : HttpsServer::Reply{};
            m_busy = true;
            // A silent reply leaves the socket open and unanswered until the client gives up.
            if (reply.silent)
                return;
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, this, [this, reply] { answer(reply); });
            else
                answer(reply);
        }
    }

    void answer(const HttpsServer::Reply &reply)
    {
        // hangUp aborts with no response at all; combined with delayMs, this happens after the
        // wait.
        if (reply.hangUp) {
            m_socket->abort();
            return;
        }
        qint64 length = reply.body.size();
        if (!reply.bodyFile.isEmpty()) {
            m_file.setFileName(reply.bodyFile);
            if (!m_file.open(QIODevice::ReadOnly)) {
                m_socket->abort();
                return;
            }
            length = m_file.size();
        }
        // A stated length larger than the bytes sent makes the client see a transfer cut off when
        // the connection closes.
        if (reply.statedLength >= 0)
            length = reply.statedLength;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
        bool haveType = false;
        // Handler headers go out as given. Content-Type defaults to JSON only when the handler
        // gave none, while Content-Length and Connection: close are always appended.
        for (const auto &[name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
            haveType |= name.toLower() == "content-type";
        }
        if (!haveType)
            head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        m_socket->write(head);
        // File bodies are written chunk by chunk as the socket drains. In-memory bodies are
        // written at once, and disconnectFromHost closes after pending bytes are sent.
        if (m_file.isOpen()) {
            connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
            pump();
        } else {
            m_socket->write(reply.body);
            m_socket->disconnectFromHost();
        }
    }

    // Streams a large body without holding it in memory.
    void pump()
    {
        // Keeps under about 4 MiB queued plus one 1 MiB chunk, topped up on each bytesWritten. An
        // empty read means end of file: pumping stops and the socket closes once the rest is sent.
        while (m_socket->bytesToWrite() < 4 * 1024 * 1024) {
            const QByteArray chunk = m_file.read(1024 * 1024);
            if (chunk.isEmpty()) {
                m_file.close();
                disconnect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::pump);
                m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(chunk);
        }
    }

    QTcpSocket *m_socket;
    HttpsServer::Handler *m_handler;
    QList<HttpsServer::Request> *m_log;
    QByteArray m_buffer;
    QFile m_file;
    // Set once the first request's reply is chosen, and never cleared.
    bool m_busy = false;
};

} // namespace

HttpsServer::HttpsServer(bool tls, QObject *parent) : QObject(parent), m_tls(tls) {}

HttpsServer::~HttpsServer() = default;

QSslCertificate HttpsServer::certificate()
{
    return identity().certificate;
}

bool HttpsServer::start()
{
    if (m_tls) {
        // m_untrusted picks the untrusted pair; calling setUntrusted after start() does not change
        // a running server.
        const TestIdentity &id = identity(!m_untrusted);
        if (id.certificate.isNull() || id.key.isNull())
            return false;
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(id.certificate);
        conf.setPrivateKey(id.key);
        // The server does not ask clients for certificates.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(conf);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Connections are not tracked here; each one lives as long as its socket.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            new Connection(socket, &m_handler, &m_requests);
    });
    // Port 0 lets the system choose a free port. port() and url() read it back, giving 0 or a ":0"
    // URL before start().
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpsServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl HttpsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(path));
}

} // namespace harklog::test
