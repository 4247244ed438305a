#pragma once

#include "flow_registry.h"
#include "flow_services.h"

#include "pipeline/summary_context.h"

#include <QObject>

#include <memory>

namespace harklog {

class DetailModel;

// Starts the page's flows through the registry: transcription, the two
// summaries and forced tagging as content flows (one at a time per
// recording), the Gmail draft beside them. Also gives the registry the
// automatic transcription a page asks for when it finds no transcript.
// Each start returns false when it started nothing; a content flow refused
// because another runs says so in the status line. Made once beside the
// registry, which parents it; pages find it with of().
class PageFlows : public QObject {
    Q_OBJECT
public:
    explicit PageFlows(FlowRegistry &registry, FlowServices services = FlowServices::standard());

    // The flows made for `registry`, or null.
    static PageFlows *of(const FlowRegistry &registry);

    FlowRegistry &registry() const { return m_registry; }
    const FlowServices &services() const { return m_services; }

    bool transcribe(const std::shared_ptr<DetailModel> &model);
    bool summarizeWithClaude(const std::shared_ptr<DetailModel> &model);
    bool summarizeOnMac(const std::shared_ptr<DetailModel> &model);
    // "AIでタグを付ける": replaces the tags with the model's proposal for the page's summary.
    bool tagWithAI(const std::shared_ptr<DetailModel> &model);
    bool draftThankYouMail(const std::shared_ptr<DetailModel> &model);

    // Whether the more menu's "AIでタグを付ける" can be chosen now.
    bool canTagWithAI(const DetailModel &model) const;
    // Whether a content flow may start on the recording now: none runs for
    // it and no flow holds its page busy. The controls that start content
    // flows are enabled by this; a start refused anyway says so in the status.
    bool canStartContentFlow(const DetailModel &model) const;

    // Looks again for the `claude` tool and asks the local model server
    // again (its answer comes later); availabilityChanged when either
    // changed since the last look. Pages ask when they are shown and when
    // their window is activated, so a tool installed or removed meanwhile
    // shows or hides its controls.
    void recheckAvailability();

signals:
    void availabilityChanged();

private:
    void compareAvailability();
    bool startContent(const std::shared_ptr<DetailModel> &model, FlowRegistry::Flow flow);

    FlowRegistry &m_registry;
    FlowServices m_services;
    bool m_claudeFound = false;
    bool m_localModel = false;
};

} // namespace harklog
