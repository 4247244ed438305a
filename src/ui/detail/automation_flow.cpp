/*
 * Coroutines that run on a recording's page once a summary is at hand. autoTag asks the tag
 * service for tags and stores them through the model. runAutomation splits the matching rules into
 * ones it runs at once and ones it hands to the model for confirmation. Each holds the model by
 * shared pointer and reads the recording from the library by the model's id, so a recording that
 * leaves meanwhile ends the flow.
 */
#include "automation_flow.h"

#include "detail_model.h"
#include "detail_strings.h"

#include "library/library.h"

#include <QSet>

namespace harklog::flows {

namespace str = strings::detail;

static bool hasTags(const DetailModel &model)
{
    // Reads the library's copy rather than the model's fields, so tags stored by another writer
    // count too.
    const auto current = model.library().recording(model.id());
    return current && current->tags && !current->tags->isEmpty();
}

QCoro::Task<> autoTag(std::shared_ptr<DetailModel> model, bool force, QString summary, FlowServices services)
{
    if (!force && hasTags(*model))
        co_return;
    if (summary.isEmpty())
        co_return;
    QStringList existing;
    QSet<QString> seen;
    // Every tag in the library goes to the service once, in first-seen order, as the vocabulary it
    // may reuse.
    for (const Recording &r : model->library().items()) {
        for (const QString &tag : r.tags.value_or(QStringList())) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                existing.append(tag);
            }
        }
    }
    const QStringList proposal = co_await services.suggestTags(summary, existing);
    if (proposal.isEmpty()) {
        if (force)
            model->setStatus(str::tagsFailed);
        co_return;
    }
    if (!stillInLibrary(*model))
        co_return;
    // The user's own tags, added while the model was asked, are kept.
    if (!force && hasTags(*model))
        co_return;
    model->setTags(proposal);
}

QCoro::Task<> runAutomation(std::shared_ptr<DetailModel> model, QString summary, FlowServices services)
{
    const auto current = model->library().recording(model->id());
    if (!current)
        co_return; // sent to the Trash: nothing is sent
    const QList<AutomationRule> rules = matchingRules(services.rules(), *current);
    if (rules.isEmpty())
        co_return;
    QList<AutomationRule> asking, direct;
    for (const AutomationRule &rule : rules)
        (rule.confirm ? asking : direct).append(rule);
    const QStringList lines = co_await runRules(direct, *current, summary, services.senders);
    if (!lines.isEmpty())
        model->setStatus(joinResultLines(lines));
    if (!asking.isEmpty())
        model->requestAutomationConfirmation(asking, summary);
}

} // namespace harklog::flows
