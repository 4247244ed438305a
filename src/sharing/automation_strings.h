#pragma once

#include <QString>

// Fixed texts of the automation rules, their runner and the rule webhook.
namespace harklog::strings::automation {

// A new rule's name, as the rule editor creates it.
inline const QString newRuleName = QStringLiteral("新しいルール");

// Destination labels, in the fixed destination order.
inline const QString labelSlackWebhook = QStringLiteral("Slack（設定の Webhook）");
inline const QString labelWebhookPrefix = QStringLiteral("Webhook（");
inline const QString labelWebhookSuffix = QStringLiteral("）");
inline const QString labelNotion = QStringLiteral("Notion");

// Prefixes of a destination's line when its send fails.
inline const QString failSlackWebhook = QStringLiteral("Slack（Webhook）：");
inline const QString failSlackChannel = QStringLiteral("Slack（チャンネル）：");
inline const QString failWebhook = QStringLiteral("Webhook：");
inline const QString failNotion = QStringLiteral("Notion：");

// A destination that this build cannot reach (a sender left unset).
inline const QString senderMissing = QStringLiteral("この送り先は使えません");

// Separator of the lines of several rules in one status line.
inline const QString resultSeparator = QStringLiteral("／");

// The rule's own webhook.
inline const QString webhookNotHttps = QStringLiteral("Webhook の URL は https で始めてください");
inline const QString webhookSentPrefix = QStringLiteral("Webhook に送りました（");
inline const QString webhookSentSuffix = QStringLiteral("）");
inline const QString webhookStatusPrefix = QStringLiteral("送れませんでした（");
inline const QString webhookStatusSuffix = QStringLiteral("）");

} // namespace harklog::strings::automation
