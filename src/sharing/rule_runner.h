#pragma once

#include "automation_rule.h"

#include "common/error.h"
#include "library/recording.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace harklog {

// The senders a rule run calls, one per destination. The program uses
// defaultRuleSenders(); a caller may put others in their place.
struct RuleSenders {
    // The Slack text of a recording, built once per run for both Slack destinations.
    std::function<QString(const Recording &, const QString &summary)> slackMessage;
    // The configured Slack destination of the settings (webhook, else default channel).
    std::function<QCoro::Task<Result<QString>>(QString text)> slackWebhook;
    // One Slack channel through Claude.
    std::function<QCoro::Task<Result<QString>>(QString text, QString channelID)> slackChannel;
    // The rule's own webhook.
    std::function<QCoro::Task<Result<QString>>(QString url, Recording, QString summary)> webhook;
    // A page in the configured Notion database.
    std::function<QCoro::Task<Result<QString>>(Recording, QString summary)> notion;
};

RuleSenders defaultRuleSenders();

// Visits the rule's destinations in the order Slack webhook, Slack channel,
// webhook, Notion, one after the other. Each destination adds exactly one
// line: its sender's line, or a fixed prefix and the failure's message. A
// failure never stops the destinations after it.
QCoro::Task<QStringList> runRule(AutomationRule rule, Recording recording, QString summary,
                                 RuleSenders senders = defaultRuleSenders());

// Runs the rules one after the other and gathers their lines in order.
QCoro::Task<QStringList> runRules(QList<AutomationRule> rules, Recording recording, QString summary,
                                  RuleSenders senders);

// The lines of one or several runs as one status line, joined by "／".
QString joinResultLines(const QStringList &lines);

} // namespace harklog
