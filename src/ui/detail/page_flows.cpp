/*
 * Starts the page's flows through the registry and tracks whether the claude tool and the local
 * model are available. Each start copies the services into the flow's lambda, so a running flow
 * does not need this object. Content starts go through startContent(), which checks
 * canStartContentFlow() and the registry and writes the refusal into the model's status.
 * Availability is remembered at construction; compareAvailability() emits availabilityChanged only
 * when a new look differs.
 */
#include "page_flows.h"

#include "automation_flow.h"
#include "detail_model.h"
#include "detail_strings.h"
#include "share_actions.h"
#include "summary_flows.h"
#include "transcription_flow.h"

#include "platform/llm/local_model.h"

namespace harklog {

namespace str = strings::detail;

// Parented to the registry, so of() finds it as a direct child.
PageFlows::PageFlows(FlowRegistry &registry, FlowServices services)
    : QObject(&registry), m_registry(registry), m_services(std::move(services))
{
    // The automatic transcription passes true as the second argument, where a start from the menu
    // passes false.
    m_registry.setAutoTranscription([s = m_services](std::shared_ptr<DetailModel> model) {
        return flows::transcribe(std::move(model), true, s);
    });
    // These first answers are the baseline, so the first signal only marks a real change.
    m_claudeFound = m_services.claudeFound();
    m_localModel = !m_services.localModelUnavailable().has_value();
    // The local model server answers later; when it does, this comparison runs again.
    connect(&llm::LocalModel::instance(), &llm::LocalModel::availabilityChanged, this,
            &PageFlows::compareAvailability);
}

void PageFlows::recheckAvailability()
{
    // A services set without this member skips the recheck.
    if (m_services.recheckLocalModel)
        m_services.recheckLocalModel();
    // Compares now with the current answers; a changed local model answer arrives later through
    // the connection above.
    compareAvailability();
}

void PageFlows::compareAvailability()
{
    const bool claude = m_services.claudeFound();
    const bool local = !m_services.localModelUnavailable().has_value();
    // Nothing is emitted when neither answer changed.
    if (claude == m_claudeFound && local == m_localModel)
        return;
    m_claudeFound = claude;
    m_localModel = local;
    emit availabilityChanged();
}

PageFlows *PageFlows::of(const FlowRegistry &registry)
{
    // Finds the first direct child of that type regardless of its name, or null when none was
    // made.
    return registry.findChild<PageFlows *>(QString(), Qt::FindDirectChildrenOnly);
}

bool PageFlows::startContent(const std::shared_ptr<DetailModel> &model, FlowRegistry::Flow flow)
{
    if (!model)
        return false;
    // Reached from a menu opened before the other flow began: say so, rather
    // than do nothing.
    if (!canStartContentFlow(*model) || !m_registry.start(model, FlowRegistry::Kind::Content, std::move(flow))) {
        model->setStatus(str::flowRefused);
        return false;
    }
    return true;
}

bool PageFlows::transcribe(const std::shared_ptr<DetailModel> &model)
{
    // The copy of the services lives in the flow, so it still works after this object goes.
    return startContent(model, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::transcribe(std::move(m), false, s);
    });
}

bool PageFlows::summarizeWithClaude(const std::shared_ptr<DetailModel> &model)
{
    return startContent(model, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::summarizeWithClaude(std::move(m), s);
    });
}

bool PageFlows::summarizeOnMac(const std::shared_ptr<DetailModel> &model)
{
    return startContent(model, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::summarizeOnMac(std::move(m), s);
    });
}

bool PageFlows::tagWithAI(const std::shared_ptr<DetailModel> &model)
{
    // These refusals return false quietly, without a status line.
    if (!model || model->summary().isEmpty() || m_services.localModelUnavailable().has_value())
        return false;
    // The summary as it is now is taken into the flow, so a later change to the page's summary
    // does not alter what is tagged.
    const QString summary = model->summary();
    return startContent(model, [s = m_services, summary](std::shared_ptr<DetailModel> m) {
        return flows::autoTag(std::move(m), true, summary, s);
    });
}

bool PageFlows::draftThankYouMail(const std::shared_ptr<DetailModel> &model)
{
    // A side flow is never refused for running flows; only a null model or an empty flow makes
    // start() return false.
    return m_registry.start(model, FlowRegistry::Kind::Side,
                            [](std::shared_ptr<DetailModel> m) { return flows::draftThankYouMail(std::move(m)); });
}

bool PageFlows::canStartContentFlow(const DetailModel &model) const
{
    // Any one of these blocks a start: a busy page, the model's own flag, or the registry's count
    // for the id.
    return !model.busy() && !model.contentFlowRunning() && !m_registry.contentFlowRunning(model.id());
}

bool PageFlows::canTagWithAI(const DetailModel &model) const
{
    // The same conditions tagWithAI() and startContent() test, so the menu entry is enabled
    // exactly when a start would pass them.
    return canStartContentFlow(model) && !model.summary().isEmpty() &&
           !m_services.localModelUnavailable().has_value();
}

} // namespace harklog
