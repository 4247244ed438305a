/*
 * Runs automation rules against one recording. runRules awaits runRule for each rule in turn.
 * runRule visits the rule's enabled destinations through the given RuleSenders and turns each
 * sender's Result into one status line. The Slack text is built once per rule and shared by both
 * Slack destinations. joinResultLines joins the gathered lines into one status text.
 */
#include "rule_runner.h"

#include "automation_strings.h"

namespace harklog {

namespace S = strings::automation;

// A success keeps the sender's own text, and a failure becomes the prefix followed by the error's
// message, so each destination gives one line either way.
static QString line(const QString &failurePrefix, const Result<QString> &result)
{
    return result ? result.value() : failurePrefix + result.error().message;
}

QCoro::Task<QStringList> runRule(AutomationRule rule, Recording recording, QString summary, RuleSenders senders)
{
    QStringList lines;
    // When neither Slack destination is on, or slackMessage is unset, slackText stays empty. It is
    // never sent then, because both Slack branches also require slackMessage.
    const bool slack = rule.toSlackWebhook || !rule.slackChannelID.isEmpty();
    const QString slackText = slack && senders.slackMessage ? senders.slackMessage(recording, summary) : QString();

    if (rule.toSlackWebhook) {
        // A missing sender is reported as its own line rather than skipped, so the result still
        // names the destination.
        if (senders.slackWebhook && senders.slackMessage)
            lines.append(line(S::failSlackWebhook, co_await senders.slackWebhook(slackText)));
        else
            lines.append(S::failSlackWebhook + S::senderMissing);
    }
    if (!rule.slackChannelID.isEmpty()) {
        if (senders.slackChannel && senders.slackMessage)
            lines.append(line(S::failSlackChannel, co_await senders.slackChannel(slackText, rule.slackChannelID)));
        else
            lines.append(S::failSlackChannel + S::senderMissing);
    }
    if (!rule.webhookURL.isEmpty()) {
        if (senders.webhook)
            lines.append(line(S::failWebhook, co_await senders.webhook(rule.webhookURL, recording, summary)));
        else
            lines.append(S::failWebhook + S::senderMissing);
    }
    if (rule.toNotion) {
        if (senders.notion)
            lines.append(line(S::failNotion, co_await senders.notion(recording, summary)));
        else
            lines.append(S::failNotion + S::senderMissing);
    }
    co_return lines;
}

QCoro::Task<QStringList> runRules(QList<AutomationRule> rules, Recording recording, QString summary,
                                  RuleSenders senders)
{
    QStringList lines;
    // Each rule finishes before the next starts, so the lines keep rule order and sends never
    // overlap.
    for (const AutomationRule &rule : rules)
        lines += co_await runRule(rule, recording, summary, senders);
    co_return lines;
}

QString joinResultLines(const QStringList &lines)
{
    return lines.join(S::resultSeparator);
}

} // namespace harklog
