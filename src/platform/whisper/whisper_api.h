#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Our side of whisper.cpp: one transcription run through its C interface.
// Built on libwhisper when the build finds it, otherwise as a stand-in that
// reports whisper as unavailable.
namespace harklog::whisper {

// True when this build carries libwhisper.
bool available();

// Silences whisper's and ggml's log for the whole process. Only the first call
// does anything; call it before the first run, on any thread.
void quietLog();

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
    Stopped,     // `stop` turned true before or during the run
};

struct RunOutcome {
    RunStatus status = RunStatus::Ok;
    int code = 0;
    QList<Piece> pieces;
};

// Asked from the run's thread and whisper's own; true ends the run.
using StopCheck = std::function<bool()>;

// Hands over the next window of audio (16 kHz mono float, at most a few
// minutes) and the index of its first sample in the whole audio; false when
// there is no more.
using WindowSource = std::function<bool(QList<float> &samples, qsizetype &start)>;

// Loads the model once, transcribes each window in Japanese with beam search,
// its pieces timed from the start of the whole audio, and frees the model
// again. Blocks for the whole run, unless `stop` turns true: whisper then ends
// at its next step (through its abort callback).
RunOutcome run(const QString &modelPath, const WindowSource &next, const StopCheck &stop = {});

// Turns segment texts into pieces. whisper cuts segments between tokens, which
// may fall inside a UTF-8 character: those bytes wait for the next segment.
class PieceCollector {
public:
    // A new window starting `offset` seconds into the audio: whisper starts
    // afresh there, so bytes waiting from the last window are dropped.
    void startWindow(double offset);
    // `text` may be null (no text for this segment). t0 counts hundredths of a
    // second from the start of the window.
    void add(long long t0, const char *text);
    QList<Piece> take();

private:
    QByteArray m_carry;
    double m_offset = 0;
    QList<Piece> m_pieces;
};

} // namespace harklog::whisper
