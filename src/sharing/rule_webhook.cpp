#include "rule_webhook.h"

#include "automation_strings.h"

#include "common/json.h"
#include "platform/http/http.h"

#include <QUrl>

#include <cmath>

namespace harklog {

namespace S = strings::automation;

static void appendList(QByteArray &out, const QStringList &list)
{
    out.append('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out.append(',');
        out.append(json::string(list[i]));
    }
    out.append(']');
}

// Whole seconds with the fraction cut off. A duration that is not finite reads
// as 0 and one beyond what a JSON reader holds exactly is held at that limit,
// so the body is always written.
static qint64 wholeSeconds(double duration)
{
    constexpr double limit = 9007199254740991.0; // 2^53 - 1
    if (!std::isfinite(duration))
        return 0;
    return qint64(std::trunc(std::clamp(duration, -limit, limit)));
}

QByteArray ruleWebhookBody(const Recording &recording, const QString &summary)
{
    // ISO 8601 in UTC with whole seconds and "Z".
    const QString date = recording.date.isValid()
        ? recording.date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        : QString();

    QByteArray out;
    out.append("{\"id\":").append(json::string(recording.id));
    out.append(",\"title\":").append(json::string(recording.title));
    out.append(",\"date\":").append(json::string(date));
    out.append(",\"duration_sec\":").append(QByteArray::number(wholeSeconds(recording.duration)));
    out.append(",\"folder\":").append(json::string(recording.group.value_or(QString())));
    appendList(out.append(",\"tags\":"), recording.tags.value_or(QStringList{}));
    appendList(out.append(",\"attendees\":"), recording.attendees.value_or(QStringList{}));
    out.append(",\"summary\":").append(json::string(summary));
    out.append(",\"memo\":").append(json::string(recording.memoText().value_or(QString())));
    out.append(",\"transcript\":").append(json::string(recording.transcriptText().value_or(QString())));
    out.append('}');
    return out;
}

static Error outbound(const QString &message)
{
    return Error{domains::outbound, 1, message};
}

QCoro::Task<Result<QString>> postToWebhook(QString url, Recording recording, QString summary)
{
    // The scheme is checked on the text as typed, in lower case as written:
    // parsing would lower-case "HTTPS" and could turn other text into an address.
    if (!url.startsWith(QStringLiteral("https://")) || !http::isHttpsAddress(url))
        co_return outbound(S::webhookNotHttps);

    const QUrl target(url);
    http::Request request;
    request.url = target;
    request.method = "POST";
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = ruleWebhookBody(recording, summary);
    request.redirects = http::Redirects::Safe;
    request.timeoutMs = 60000;

    const Result<http::Response> answer = co_await http::send(std::move(request));
    if (!answer)
        co_return answer.error();
    const int status = answer.value().status;
    if (status >= 200 && status <= 299)
        co_return S::webhookSentPrefix + target.host() + S::webhookSentSuffix;
    co_return outbound(S::webhookStatusPrefix + QString::number(status) + S::webhookStatusSuffix);
}

} // namespace harklog
