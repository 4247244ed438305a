#pragma once

#include <QList>
#include <QString>

// Our side of whisper.cpp: one transcription run through its C interface.
// Built on libwhisper when the build finds it, otherwise as a stand-in that
// reports whisper as unavailable.
namespace harklog::whisper {

// True when this build carries libwhisper.
bool available();

// Worker threads for one run: two processors stay free, never more than eight.
int threadCount(int activeProcessors);

struct Piece {
    double start = 0; // seconds
    QString text;     // trimmed, never empty
};

enum class RunStatus {
    Ok,
    Unavailable, // built without libwhisper
    LoadFailed,  // the model file could not be loaded
    Failed,      // whisper_full returned `code`
};

struct RunOutcome {
    RunStatus status = RunStatus::Ok;
    int code = 0;
    QList<Piece> pieces;
};

// Loads the model, transcribes `count` samples (16 kHz mono float) in Japanese
// with beam search and frees the model again. Blocks for the whole run.
RunOutcome run(const QString &modelPath, const float *samples, int count);

} // namespace harklog::whisper
