#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;

// The one way the program speaks HTTP(S). HTTP statuses are results, not
// errors; only transport failures are errors, with fixed Japanese messages that
// never contain the address (Qt's own error strings do: they are never shown).
namespace harklog::http {

enum class Redirects {
    None,     // never follow
    Safe,     // follow, but never from https to http
    SameHost, // follow only to the same scheme and host (requests that carry a token)
};

struct Request {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Redirects redirects = Redirects::Safe;
    int timeoutMs = 60000;
    // Replies longer than this fail as a transport error; 0 for no cap.
    qint64 maxReplyBytes = 0;
};

struct Response {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isSuccess() const { return status >= 200 && status < 300; }
};

// Sends one request on the main thread's network manager. The error (domain
// "Outbound", code 1) carries one of the fixed transport texts.
QCoro::Task<Result<Response>> send(Request request);

// The shared manager, for streaming work such as a model download.
QNetworkAccessManager &manager();
// Sets timeout and redirect policy on a request made by hand.
void applyPolicy(QNetworkRequest &request, Redirects redirects, int timeoutMs = 60000);
// The fixed Japanese text of a transport failure.
QString transportErrorMessage(QNetworkReply::NetworkError code);
// True when `raw` (the text as the user typed it) is an https address with a host.
bool isHttpsAddress(const QString &raw);

} // namespace harklog::http
