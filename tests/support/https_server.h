#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>

class QSslServer;
class QTcpServer;
class QTcpSocket;

namespace harklog::test {

// A loopback HTTPS (or plain HTTP) server inside the test process, standing in
// for Slack, Notion, webhooks, model hosts and local model servers. Its
// certificate is made by openssl at test time and trusted by the process.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Send the body from this file instead (large downloads); may be sparse.
        QString bodyFile;
        // State this Content-Length instead of the body's own, then close after
        // the body: a transfer cut short.
        qint64 statedLength = -1;
        // Wait this long before answering; with `hangUp`, close without answering.
        int delayMs = 0;
        bool hangUp = false;
        // Never answer (for timeouts).
        bool silent = false;
    };
    using Handler = std::function<Reply(const Request &)>;

    explicit HttpsServer(bool tls = true, QObject *parent = nullptr);
    ~HttpsServer() override;

    // Serve with a certificate that nobody trusts (for TLS failures). Before start().
    void setUntrusted(bool untrusted) { m_untrusted = untrusted; }
    // Listens on 127.0.0.1 at a free port. False when it cannot.
    bool start();
    quint16 port() const;
    // "https://127.0.0.1:<port><path>" (or http for a plain server).
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The test certificate (made once per process).
    static QSslCertificate certificate();

private:
    bool m_tls;
    bool m_untrusted = false;
    std::unique_ptr<QTcpServer> m_server;
    Handler m_handler;
    QList<Request> m_requests;
};

} // namespace harklog::test
