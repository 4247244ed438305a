/*
 * Builds the RuleSenders the program uses by default. Each lambda only forwards, moving its
 * arguments, to the sharing function for its destination.
 */
#include "rule_runner.h"

#include "notion.h"
#include "rule_webhook.h"
#include "slack.h"

namespace harklog {

RuleSenders defaultRuleSenders()
{
    RuleSenders s;
    s.slackMessage = [](const Recording &recording, const QString &summary) {
        return sharing::slackMessage(recording, summary);
    };
    // With no channel given, sendToSlack uses the stored webhook first and then the default
    // channel from the settings.
    s.slackWebhook = [](QString text) { return sharing::sendToSlack(std::move(text), std::nullopt); };
    s.slackChannel = [](QString text, QString channelID) {
        return sharing::sendSlackViaClaude(std::move(text), std::move(channelID));
    };
    s.webhook = [](QString url, Recording recording, QString summary) {
        return postToWebhook(std::move(url), std::move(recording), std::move(summary));
    };
    s.notion = [](Recording recording, QString summary) {
        return sharing::createNotionPage(std::move(recording), std::move(summary));
    };
    return s;
}

} // namespace harklog
