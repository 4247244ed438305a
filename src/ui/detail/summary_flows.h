#pragma once

#include "flow_services.h"

#include "pipeline/summary_context.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace harklog {
class DetailModel;
}

namespace harklog::flows {

// The context block of this page's summary prompt: the recording as the
// library holds it, the slides and the memo as the page shows them.
QString pagePromptContext(const DetailModel &model);

// A summary through the `claude` tool (after reading the attendees' mail when
// "useMail" is on and they have addresses), or with the local model. The
// template is the one chosen when the flow starts: the answer goes to that
// template's file, and the page shows it only while that template is still
// chosen. Tags and automation follow with the answer itself.
QCoro::Task<> summarizeWithClaude(std::shared_ptr<DetailModel> model, FlowServices services);
QCoro::Task<> summarizeOnMac(std::shared_ptr<DetailModel> model, FlowServices services);

// Puts the whole summary prompt on the clipboard and opens the assistant's page.
void openInAIApp(DetailModel &model, const AIApp &app);

} // namespace harklog::flows
