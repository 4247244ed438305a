/*
 * Sends Slack messages and lists the user's channels. An explicit channel goes through the claude
 * tool. Failing that, a stored incoming webhook is posted to directly, and failing that, the
 * default channel from the settings goes through the claude tool. loadSlackChannels serves the
 * list from a preferences cache less than an hour old unless forced. Otherwise it asks the claude
 * tool, parses the answer and rewrites the cache. storeChannels writes the cache as compact JSON
 * plus a UTC time, and cachedSlackChannels reads it back.
 */
#include "slack.h"

#include "endpoints.h"
#include "sharing_strings.h"

#include "common/json.h"
#include "common/text.h"
#include "pipeline/claude_runner.h"
#include "platform/http/http.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace harklog::sharing {
namespace {


Error failure(const QString &message)
{
    return Error{domains::outbound, 1, message};
}

// Only status 200 counts as sent; any other status, other 2xx included, gives the fixed webhook
// failure. Transport errors pass through unchanged.
QCoro::Task<Result<QString>> postToWebhook(QUrl url, QString text)
{
    http::Request request;
    request.url = url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = slackWebhookBody(text);
    request.redirects = http::Redirects::Safe;
    request.timeoutMs = endpoints().timeoutMs;
    const Result<http::Response> answer = co_await http::send(request);
    if (!answer)
        co_return answer.error();
    if (answer.value().status != 200)
        co_return failure(strings::sharing::slackWebhookFailed);
    co_return strings::sharing::slackSent;
}

// A parse error, a non-array document or any element without string id and name rejects the whole
// cache, so a damaged entry reads as absent rather than partly used.
std::optional<QList<SlackChannel>> decodeChannels(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<SlackChannel> channels;
    const QJsonArray array = doc.array();
    for (const QJsonValue &v : array) {
        const QJsonValue id = v.toObject().value(QStringLiteral("id"));
        const QJsonValue name = v.toObject().value(QStringLiteral("name"));
        if (!v.isObject() || !id.isString() || !name.isString())
            return std::nullopt;
        channels.append(SlackChannel{id.toString(), name.toString()});
    }
    return channels;
}

void storeChannels(const QList<SlackChannel> &channels)
{
    QJsonArray array;
    for (const SlackChannel &c : channels)
        array.append(QJsonObject{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}});
    Preferences &prefs = Preferences::instance();
    // If compacting fails the old list is removed, yet the time is still written;
    // cachedSlackChannels then finds no byte array and reports no cache.
    if (const auto data = json::compact(array))
        prefs.setValue(prefs::slackChannelsCache, *data);
    else
        prefs.remove(prefs::slackChannelsCache);
    prefs.setValue(prefs::slackChannelsAt, QDateTime::currentDateTimeUtc());
}

} // namespace

QCoro::Task<Result<QString>> sendToSlack(QString text, std::optional<SlackChannel> channel)
{
    if (channel)
        co_return co_await sendSlackViaClaude(text, channel->id);

    // The prefix test looks at the address as the user stored it, before any
    // parsing could normalise it.
    const QString webhook = co_await keychain::slackWebhookURLAsync();
    // The address must parse in strict mode and its raw text must start with the configured
    // webhook prefix. An empty or other value falls through to the default channel.
    const QUrl url(webhook, QUrl::StrictMode);
    if (url.isValid() && webhook.startsWith(endpoints().slackWebhookPrefix))
        co_return co_await postToWebhook(url, text);

    const QString channelId = Preferences::instance().string(prefs::slackChannel);
    if (!channelId.isEmpty())
        co_return co_await sendSlackViaClaude(text, channelId);
    co_return failure(strings::sharing::slackNotConfigured);
}

QCoro::Task<Result<QString>> sendSlackViaClaude(QString text, QString channelId)
{
    const QString prompt =
        strings::sharing::slackSendPrompt1 + text::singleLine(channelId) + strings::sharing::slackSendPrompt2 + text;
    const QStringList tools{QStringLiteral("mcp__claude_ai_Slack__slack_send_message")};
    const Result<QString> answer = co_await runClaude(prompt, tools, QStringLiteral("haiku"));
    if (!answer)
        co_return answer.error();
    const QString &said = answer.value();
    // Success needs the answer to contain the Slack link domain and not start with the failure
    // mark. The answer, expected to be the message link, is appended to the success prefix.
    if (said.contains(endpoints().slackLinkDomain) && !said.startsWith(strings::sharing::claudeFailureMark))
        co_return strings::sharing::slackSentPrefix + said;
    co_return failure(strings::sharing::slackSendFailedPrefix + text::graphemePrefix(said, 200));
}

std::optional<QList<SlackChannel>> cachedSlackChannels(const QDateTime &now)
{
    const Preferences &prefs = Preferences::instance();
    const QVariant data = prefs.value(prefs::slackChannelsCache);
    const QVariant at = prefs.value(prefs::slackChannelsAt);
    // Both entries must exist with these exact types; a missing or differently typed value means
    // no cache.
    if (data.typeId() != QMetaType::QByteArray || at.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    // Fresh means less than an hour old. Stored at 10:00, it is fresh at 10:59:59 and stale at
    // 11:00:00. A future time gives a negative difference and stays fresh.
    const QDateTime stored = at.toDateTime();
    // A date in the future counts as fresh.
    if (!stored.isValid() || stored.msecsTo(now) >= 3600 * 1000)
        return std::nullopt;
    auto channels = decodeChannels(data.toByteArray());
    // An empty list counts as no cache, so the next load asks the tool again.
    if (!channels || channels->isEmpty())
        return std::nullopt;
    return channels;
}

QCoro::Task<Result<QList<SlackChannel>>> loadSlackChannels(bool force)
{
    // force skips only the cache read; a forced load still rewrites the cache.
    if (!force) {
        if (auto cached = cachedSlackChannels(QDateTime::currentDateTimeUtc()))
            co_return *cached;
    }
    const QStringList tools{QStringLiteral("mcp__claude_ai_Slack__slack_read_user_profile"),
                            QStringLiteral("mcp__claude_ai_Slack__slack_list_user_channels")};
    const Result<QString> answer = co_await runClaude(strings::sharing::slackChannelsPrompt, tools, QStringLiteral("haiku"));
    if (!answer)
        co_return answer.error();
    const QList<SlackChannel> channels = parseSlackChannels(answer.value());
    // An answer without one usable line fails with up to 160 graphemes of it, and the old cache is
    // left as it was.
    if (channels.isEmpty())
        co_return failure(strings::sharing::slackChannelsFailedPrefix + text::graphemePrefix(answer.value(), 160));
    storeChannels(channels);
    co_return channels;
}

} // namespace harklog::sharing
