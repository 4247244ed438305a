#include "rule_runner.h"

#include "rule_webhook.h"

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
