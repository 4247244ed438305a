#include "http.h"

#include "platform/http/http_strings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace harklog::http {

QNetworkAccessManager &manager()
{
    // One manager for the process. It must go while the application object is
    // still whole: its connection thread closes the kept-alive TLS connections
    // on the way out, and Qt deletes its TLS backends as soon as the
    // application object signals its destruction, before its children go. A
    // child of the application would close them with the backends gone (heap
    // corruption at quit); a post routine runs first thing in its destructor.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager;
        nam->setAutoDeleteReplies(false);
        qAddPostRoutine([] { delete nam.data(); });
    }
    return *nam;
}

bool isHttpsAddress(const QString &raw)
{
    // Judged on the raw text: QUrl's tolerant parsing must not turn something
    // else into an https address.
    if (!raw.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(raw, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

void applyPolicy(QNetworkRequest &request, Redirects redirects, int timeoutMs)
{
    request.setTransferTimeout(timeoutMs);
    switch (redirects) {
    case Redirects::None:
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        break;
    case Redirects::Safe:
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        break;
    case Redirects::SameHost:
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        break;
    }
}

QString transportErrorMessage(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // a transfer timeout ends as "cancelled"
        return strings::http::timedOut;
    case QNetworkReply::HostNotFoundError:
        return strings::http::hostNotFound;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
        return strings::http::cannotConnect;
    case QNetworkReply::SslHandshakeFailedError:
        return strings::http::tlsFailed;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return strings::http::offline;
    default:
        return strings::http::otherFailure.arg(int(code));
    }
}

static Error transportError(QNetworkReply::NetworkError code)
{
    return Error{domains::outbound, 1, transportErrorMessage(code)};
}

QCoro::Task<Result<Response>> send(Request request)
{
    QNetworkRequest req(request.url);
    applyPolicy(req, request.redirects, request.timeoutMs);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);

    Response response;
    bool tooLarge = false;
    std::unique_ptr<QNetworkReply> reply(manager().sendCustomRequest(req, request.method, request.body));
    if (request.maxReplyBytes > 0) {
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&, r = reply.get()] {
            response.body += r->readAll();
            if (response.body.size() > request.maxReplyBytes && !tooLarge) {
                tooLarge = true;
                r->abort();
            }
        });
    }

    co_await qCoro(reply.get()).waitForFinished();

    if (tooLarge)
        co_return Error{domains::outbound, 1, strings::http::replyTooLarge};

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with a status is a completed response, whatever the status.
    if (!status.isValid()) {
        co_return transportError(reply->error());
    }
    response.status = status.toInt();
    response.body += reply->readAll();
    if (request.maxReplyBytes > 0 && response.body.size() > request.maxReplyBytes)
        co_return Error{domains::outbound, 1, strings::http::replyTooLarge};
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append({pair.first, pair.second});
    co_return response;
}

} // namespace harklog::http
