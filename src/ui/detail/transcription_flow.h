#pragma once

#include "flow_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace harklog {
class DetailModel;
}

namespace harklog::flows {

// The label of a whisper model file: "ggml-large-v3-turbo.bin" gives
// "large-v3-turbo"; no model gives "".
QString whisperModelLabel(const std::optional<QString> &modelPath);

// Transcribes the recording (both tracks of a two-track capture, else its
// audio file), writes "transcript.txt" and reports in the status line. The
// automatic run a page starts for a recording without transcript then
// summarises with the engine at hand, unless the transcript came out empty.
QCoro::Task<> transcribe(std::shared_ptr<DetailModel> model, bool automatic, FlowServices services);

} // namespace harklog::flows
