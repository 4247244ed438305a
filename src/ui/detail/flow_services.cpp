/*
 * Builds the production FlowServices by wrapping each pipeline and platform call in a lambda, so
 * every call asks the engine, tool or store at the moment it runs. The senders are the one member
 * taken as a value when standard() runs. It also defines flows::stillInLibrary, which asks the
 * model's library whether its id is still listed.
 */
#include "flow_services.h"

#include "pipeline/claude_runner.h"
#include "pipeline/on_device.h"
#include "pipeline/speech_engine.h"
#include "pipeline/whisper_model.h"
#include "platform/llm/local_model.h"
#include "sharing/automation_store.h"

#include <QElapsedTimer>

namespace harklog {

FlowServices FlowServices::standard()
{
    FlowServices s;
    // The path and the progress callback are moved on into the speech engine.
    s.transcriber = [](QString path, ProgressFn progress) {
        return speech_engine::transcribe(std::move(path), std::move(progress));
    };
    s.sttMethod = [] { return speech_engine::effectiveSTTMethod(); };
    s.whisperModel = [] { return whisperModelPath(); };
    s.clock = [] {
        // The static timer starts on the first clock() call, so readings count from then; a flow
        // takes the difference of two readings, for example 3.5 minus 1.0 gives 2.5 seconds.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    s.claudeFound = [] { return findClaude().has_value(); };
    s.localModelUnavailable = [] { return onDeviceAIUnavailableReason(); };
    // The refresh only starts the check; its answer arrives later.
    s.recheckLocalModel = [] { llm::LocalModel::instance().refresh(); };
    s.summarizeLocally = [](QString transcript, QString templateName, QString context,
                            std::function<void(QString)> progress) {
        return summarizeOnDevice(std::move(transcript), std::move(templateName), std::move(context),
                                 std::move(progress));
    };
    s.suggestTags = [](QString summary, QStringList existing) {
        return harklog::suggestTags(std::move(summary), std::move(existing));
    };
    s.rules = [] { return automation::load(); };
    // Unlike the other members, the senders are fixed here rather than looked up on each call.
    s.senders = defaultRuleSenders();
    return s;
}

} // namespace harklog

#include "detail_model.h"
#include "library/library.h"

namespace harklog::flows {

bool stillInLibrary(const DetailModel &model)
{
    // A recording that is no longer listed gives an empty optional, so false.
    return model.library().recording(model.id()).has_value();
}

} // namespace harklog::flows
