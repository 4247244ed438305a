#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

#include "whisper.h"

// What a test scripts into the fake libwhisper and what the fake saw.
namespace harklog::fakewhisper {

struct ScriptedSegment {
    int64_t t0 = 0;
    std::optional<QByteArray> text; // absent: the library hands back a null text
};

struct Script {
    bool loadFails = false;
    int fullResult = 0;
    QList<ScriptedSegment> segments;
    // whisper_full keeps computing until its abort callback says stop, then
    // fails as the library does (-6); without a callback it never ends.
    bool computeUntilAborted = false;
    // Each whisper_full waits for one release() before it answers.
    bool holdUntilReleased = false;
};

struct Seen {
    QStringList calls; // function names in call order
    QByteArray modelPath;
    whisper_context_params contextParams{};
    int defaultStrategyAsked = -1;
    whisper_full_params fullParams{};
    QByteArray language; // copied while the run lasted
    int sampleCount = -1;     // of the last whisper_full
    QList<int> sampleCounts;  // of every whisper_full, in order
    QList<float> samples;
    int contextsAlive = 0;
    bool abortCallbackSet = false;
    bool aborted = false;
};

void reset(Script script = {});
const Seen &seen();

// whisper_log_set in this process (reset() keeps it): how often, and the last call.
struct LogSeen {
    int count = 0;
    bool callbackSet = false;
    bool userDataNull = false;
};
LogSeen logSeen();

// Blocks until whisper_full has started computing (after reset()), once per call.
void waitUntilComputing();
// Lets one held whisper_full answer.
void release();

} // namespace harklog::fakewhisper
