#pragma once

#include "common/error.h"
#include "pipeline/transcript_builder.h"
#include "sharing/automation_rule.h"
#include "sharing/rule_runner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace harklog {

// What the page's flows reach outside the program: the speech engine, the
// local model, the stored rules and their senders, and a clock. The program
// uses standard(); tests put stand-ins in their place. The `claude` tool is
// always the real runner (tests install a fake tool where it is looked for).
struct FlowServices {
    // Transcribes one audio file (also each track of a two-track recording).
    transcript::Transcriber transcriber;
    // The engine a run uses now: "apple" or "whisper".
    std::function<QString()> sttMethod;
    // Where the whisper model is, for its label.
    std::function<std::optional<QString>()> whisperModel;
    // Seconds on a steady clock.
    std::function<double()> clock;
    std::function<bool()> claudeFound;
    // None when the local model can be used.
    std::function<std::optional<QString>()> localModelUnavailable;
    // Asks the local model server again now; the answer comes later.
    std::function<void()> recheckLocalModel;
    std::function<QCoro::Task<Result<QString>>(QString transcript, QString templateName, QString context,
                                               std::function<void(QString)> progress)>
        summarizeLocally;
    std::function<QCoro::Task<QStringList>(QString summary, QStringList existing)> suggestTags;
    std::function<QList<AutomationRule>()> rules;
    RuleSenders senders;

    static FlowServices standard();
};

} // namespace harklog

namespace harklog {
class DetailModel;
namespace flows {
// Whether the recording is still listed. A flow checks it before each write
// and before sending: a recording sent to the Trash meanwhile gets nothing.
bool stillInLibrary(const DetailModel &model);
} // namespace flows
} // namespace harklog
