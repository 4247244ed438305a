#pragma once

#include <QStringList>

namespace harklog {

enum class QuitDecision {
    Quit, // end now
    Ask,  // a recording runs: ask first
};

// What a request to quit (the menu, Ctrl+Q, closing the main window, logging
// out) does. "-quit" among the launch arguments, exactly, skips the question.
QuitDecision decideQuit(bool recording, const QStringList &arguments);

enum class QuitAnswer {
    KeepRecording,  // the first button, Return
    DiscardAndQuit, // the second button
    Dismissed,      // Esc or the alert closed: nothing chosen
};

// Only choosing to discard ends the program; anything else keeps recording.
bool quitsAfter(QuitAnswer answer);

} // namespace harklog
