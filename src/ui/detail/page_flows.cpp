#include "page_flows.h"

#include "automation_flow.h"
#include "detail_model.h"
#include "share_actions.h"
#include "summary_flows.h"
#include "transcription_flow.h"

namespace harklog {

PageFlows::PageFlows(FlowRegistry &registry, FlowServices services)
    : QObject(&registry), m_registry(registry), m_services(std::move(services))
{
    m_registry.setAutoTranscription([s = m_services](std::shared_ptr<DetailModel> model) {
        return flows::transcribe(std::move(model), true, s);
    });
}

PageFlows *PageFlows::of(const FlowRegistry &registry)
{
    return registry.findChild<PageFlows *>(QString(), Qt::FindDirectChildrenOnly);
}

bool PageFlows::transcribe(const std::shared_ptr<DetailModel> &model)
{
    return m_registry.start(model, FlowRegistry::Kind::Content, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::transcribe(std::move(m), false, s);
    });
}

bool PageFlows::summarizeWithClaude(const std::shared_ptr<DetailModel> &model)
{
    return m_registry.start(model, FlowRegistry::Kind::Content, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::summarizeWithClaude(std::move(m), s);
    });
}

bool PageFlows::summarizeOnMac(const std::shared_ptr<DetailModel> &model)
{
    return m_registry.start(model, FlowRegistry::Kind::Content, [s = m_services](std::shared_ptr<DetailModel> m) {
        return flows::summarizeOnMac(std::move(m), s);
    });
}

bool PageFlows::tagWithAI(const std::shared_ptr<DetailModel> &model)
{
    if (!model || !canTagWithAI(*model))
        return false;
    const QString summary = model->summary();
    return m_registry.start(model, FlowRegistry::Kind::Content,
                            [s = m_services, summary](std::shared_ptr<DetailModel> m) {
                                return flows::autoTag(std::move(m), true, summary, s);
                            });
}

bool PageFlows::draftThankYouMail(const std::shared_ptr<DetailModel> &model)
{
    return m_registry.start(model, FlowRegistry::Kind::Side,
                            [](std::shared_ptr<DetailModel> m) { return flows::draftThankYouMail(std::move(m)); });
}

bool PageFlows::canStartContentFlow(const DetailModel &model) const
{
    return !model.busy() && !m_registry.contentFlowRunning(model.id());
}

bool PageFlows::canTagWithAI(const DetailModel &model) const
{
    return canStartContentFlow(model) && !model.summary().isEmpty() &&
           !m_services.localModelUnavailable().has_value();
}

} // namespace harklog
