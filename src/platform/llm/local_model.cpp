/*
 * Keeps a cached verdict on whether a chat-completions model server on this machine can be used,
 * and sends it single chat turns. availability() answers from the cache and may start refresh(),
 * which runs check(). check() repeats probe() until the settings generation stays the same during
 * a probe, then stores the result and its time and emits availabilityChanged. probe() reads the
 * address and model preferences, refuses any address off this machine, lists /models and chooses
 * the model; the m_base and m_model it sets are what endpoint() and respond() use afterwards. A
 * change to either preference bumps the generation, resets the cache and schedules a new probe.
 */
#include "local_model.h"

#include "platform/http/http.h"
#include "llm_strings.h"
#include "platform/http/http_strings.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace harklog::llm {

namespace {

// Replies are small JSON texts; anything larger is not a model server's answer.
constexpr qint64 maxListBytes = 1 << 20;
// 8 MiB for a chat reply, against 1 MiB for the model list.
constexpr qint64 maxChatBytes = 8 << 20;
constexpr int listTimeoutMs = 5000;
// A local model on a modest machine may think for minutes before the first byte.
constexpr int chatTimeoutMs = 10 * 60 * 1000;
// Seconds after which a cached answer is asked again.
constexpr qint64 staleAfterSeconds = 60;


} // namespace

bool isLoopback(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return false;
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

LocalModel &LocalModel::instance()
{
    // Made on first use and never deleted, so it lives until the process ends.
    static LocalModel *model = new LocalModel;
    return *model;
}

LocalModel::LocalModel()
{
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        if (key == prefs::localModelURL || key == prefs::localModelName) {
            ++m_generation; // an answer about the old settings no longer counts
            m_availability = Availability::Unknown;
            m_checkedAt = {};
            // Both keys often change together: ask once, after the last change.
            QTimer::singleShot(0, this, [this] { refresh(); });
        }
    });
}

Availability LocalModel::availability()
{
    // Starts a check only when none is running and the last one is missing or more than 60 seconds
    // old. The old value is returned at once, without waiting for the new answer.
    if (!m_checking
        && (!m_checkedAt.isValid() || m_checkedAt.secsTo(QDateTime::currentDateTimeUtc()) > staleAfterSeconds))
        refresh();
    return m_availability;
}

void LocalModel::refresh()
{
    if (!m_checking)
        check(); // the task runs to its end on its own
}

QUrl LocalModel::endpoint(const QString &path) const
{
    QUrl url = m_base;
    QString base = url.path();
    // Trailing slashes go so that the paths join cleanly: a base path "/v1/" with "/models"
    // becomes "/v1/models", not "/v1//models".
    while (base.endsWith(u'/'))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

QCoro::Task<Availability> LocalModel::check()
{
    // A second caller waits for the running check's signal instead of probing in parallel, then
    // reads the stored result.
    if (m_checking) {
        co_await qCoro(this, &LocalModel::availabilityChanged);
        co_return m_availability;
    }
    m_checking = true;
    Availability result = Availability::Unknown;
    int generation = 0;
    // A settings change during the awaited probe bumps m_generation. The loop then probes again,
    // so the result stored always belongs to the latest settings.
    do { // ask again when the settings changed meanwhile
        generation = m_generation;
        result = co_await probe();
    } while (generation != m_generation);
    m_checking = false;
    m_availability = result;
    m_checkedAt = QDateTime::currentDateTimeUtc();
    emit availabilityChanged();
    co_return m_availability;
}

QCoro::Task<Availability> LocalModel::probe()
{
    // An empty model name means "the first model the server lists".
    const QString raw = Preferences::instance().string(prefs::localModelURL, prefs::localModelURLDefault).trimmed();
    const QString wanted = Preferences::instance().string(prefs::localModelName).trimmed();
    if (raw.isEmpty())
        co_return Availability::NoServer;
    const QUrl base(raw, QUrl::StrictMode);
    if (!isLoopback(base))
        co_return Availability::NotLoopback;
    // Set only after the loopback test, so endpoint() never builds an address off this machine.
    m_base = base;

    http::Request request;
    request.url = endpoint(QStringLiteral("/models"));
    request.redirects = http::Redirects::None;
    request.timeoutMs = listTimeoutMs;
    request.maxReplyBytes = maxListBytes;
    const auto reply = co_await http::send(request);
    if (!reply.ok()) // nothing answers, or the answer is not a model server's
        co_return reply.error().message == strings::http::replyTooLarge ? Availability::Other : Availability::NoServer;
    if (!reply.value().isSuccess())
        co_return Availability::Other;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.value().body);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("data")).isArray())
        co_return Availability::Other;
    QStringList models;
    for (const QJsonValue &entry : doc.object().value(QStringLiteral("data")).toArray()) {
        const QString id = entry.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            models << id;
    }
    // For example, with ["a","b"] listed: an empty wanted name picks "a", "b" picks "b", and "c"
    // gives NoModel.
    if (models.isEmpty() || (!wanted.isEmpty() && !models.contains(wanted)))
        co_return Availability::NoModel;
    m_model = wanted.isEmpty() ? models.first() : wanted;
    co_return Availability::Available;
}

QCoro::Task<Result<QString>> LocalModel::respond(QString instructions, QString prompt)
{
    // Also covers the case where no check has run yet. check() sets m_base and m_model before the
    // request below is built.
    if (m_availability != Availability::Available || m_model.isEmpty()) {
        if (co_await check() != Availability::Available)
            co_return Error{domains::quorvix, 1, strings::llm::replyFailed};
    }
    QJsonObject system{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), instructions}};
    QJsonObject user{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}};
    QJsonObject body{{QStringLiteral("model"), m_model},
                     {QStringLiteral("messages"), QJsonArray{system, user}},
                     {QStringLiteral("stream"), false}};

    http::Request request;
    request.url = endpoint(QStringLiteral("/chat/completions"));
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.redirects = http::Redirects::None;
    request.timeoutMs = chatTimeoutMs;
    request.maxReplyBytes = maxChatBytes;
    const auto reply = co_await http::send(request);
    // The transport error's own message is passed on.
    if (!reply.ok())
        co_return Error{domains::quorvix, 1, reply.error().message};
    if (!reply.value().isSuccess())
        co_return Error{domains::quorvix, 1, strings::llm::replyFailed};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.value().body);
    // Each lookup on a missing member yields an undefined value instead of failing. Any reply of
    // the wrong shape therefore ends as non-string content and returns replyFailed.
    const QJsonValue content = doc.object()
                                   .value(QStringLiteral("choices"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("message"))
                                   .toObject()
                                   .value(QStringLiteral("content"));
    if (!content.isString())
        co_return Error{domains::quorvix, 1, strings::llm::replyFailed};
    co_return content.toString();
}

} // namespace harklog::llm
