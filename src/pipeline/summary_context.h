#pragma once

#include "library/recording.h"
#include "library/slide.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace harklog {

// The context block of a summary prompt: what the program knows about the
// meeting besides its transcript (calendar title, attendees, who is who in a
// two-track transcript, the slides' text, the user's memo). Empty when there
// is nothing to say; otherwise it begins with two line breaks.
QString promptContext(const Recording &recording, const QList<Slide> &slides, const QString &memo);

// Which engine summarises after an automatic transcription: "claude", "mac"
// (the local model) or "" for none, after the "sumEngine" value. The probes
// are asked only as far as the choice needs them.
QString effectiveSummaryEngine(const QString &sumEngine, const std::function<bool()> &claudeFound,
                               const std::function<bool()> &localModelAvailable);

// A web AI assistant that a prompt can be pasted into.
struct AIApp {
    QString name;
    QUrl url;
};

// Claude, ChatGPT and Gemini, in the order every menu shows them.
const QList<AIApp> &aiApps();

} // namespace harklog
