#include "rule_runner.h"

#include "rule_webhook.h"

// Built while the Slack and Notion senders are not part of the program: a run
// then reports those destinations as unusable instead of failing to build.
namespace harklog {

RuleSenders defaultRuleSenders()
{
    RuleSenders s;
    s.webhook = [](QString url, Recording recording, QString summary) {
        return postToWebhook(std::move(url), std::move(recording), std::move(summary));
    };
    return s;
}

} // namespace harklog
