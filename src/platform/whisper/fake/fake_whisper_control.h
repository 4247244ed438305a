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
};

struct Seen {
    QStringList calls; // function names in call order
    bool logCallbackSet = false;
    bool logUserDataNull = false;
    QByteArray modelPath;
    whisper_context_params contextParams{};
    int defaultStrategyAsked = -1;
    whisper_full_params fullParams{};
    QByteArray language; // copied while the run lasted
    int sampleCount = -1;
    QList<float> samples;
    int contextsAlive = 0;
};

void reset(Script script = {});
const Seen &seen();

} // namespace harklog::fakewhisper
