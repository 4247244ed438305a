#pragma once

#include "flow_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace harklog {
class DetailModel;
}

namespace harklog::flows {

// Tags proposed by the local model for `summary`. Without force, only a
// recording that has no tags gets them, and tags the user added while the
// model thought win (the proposal is dropped). With force the proposal
// replaces the tags, and an empty one is reported.
QCoro::Task<> autoTag(std::shared_ptr<DetailModel> model, bool force, QString summary, FlowServices services);

// Runs the matching rules that need no confirmation, one after the other,
// and puts their lines into the status; hands the others to the page's
// confirmation sheet with `summary`.
QCoro::Task<> runAutomation(std::shared_ptr<DetailModel> model, QString summary, FlowServices services);

} // namespace harklog::flows
