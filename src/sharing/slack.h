#pragma once

#include "common/error.h"
#include "library/recording.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace harklog::sharing {

// A Slack destination offered to the user: a channel, or (for the user's own
// direct messages) the user's id.
struct SlackChannel {
    QString id;
    QString name;
    bool operator==(const SlackChannel &) const = default;
};

// Sends a message: to `channel` through Claude when given; otherwise by the
// incoming webhook of the settings; otherwise to the default channel of the
// settings through Claude. The result is the success line.
QCoro::Task<Result<QString>> sendToSlack(QString text, std::optional<SlackChannel> channel);

// Sends a message to one channel through the claude tool's Slack connector.
QCoro::Task<Result<QString>> sendSlackViaClaude(QString text, QString channelId);

// The user's channels, own direct messages first; from the cache when it is
// less than an hour old, unless `force`.
QCoro::Task<Result<QList<SlackChannel>>> loadSlackChannels(bool force);

// The cached channel list when it is fresh at `now`; none otherwise.
std::optional<QList<SlackChannel>> cachedSlackChannels(const QDateTime &now);
// The channels in a listing answer of the claude tool (possibly none).
QList<SlackChannel> parseSlackChannels(const QString &answer);

// Summary Markdown as Slack's message markup.
QString markdownToSlack(const QString &markdown);
// The Slack message of a recording: a bold head line with date and title, a
// note, and the converted summary without its transcript; 3900 characters
// and 40,000 UTF-16 units at most.
QString slackMessage(const Recording &recording, const QString &summary);
// How the configured destination is named when channels cannot be listed.
// `webhookUrl` is keychain::slackWebhookURL(), read by the caller off the main
// thread; the default channel is read from the settings.
std::optional<QString> slackDestinationLabel(const QString &webhookUrl);

// The webhook's JSON body for `text`, with "&", "<" and ">" escaped as Slack's
// markup asks, so that no text can form a mention or a link of its own.
QByteArray slackWebhookBody(const QString &text);

} // namespace harklog::sharing
