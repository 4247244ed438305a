#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace harklog::pulse {

// Which sound the capture takes.
enum class Source {
    Microphone,    // the default source
    OutputMonitor, // the monitor of the default sink: what the computer plays
};

// The step at which opening or starting a capture failed.
enum class Step {
    Connect,       // no usable connection to the sound server
    DefaultDevice, // the server named no default device
    Device,        // the device (or its monitor) could not be looked up
    Format,        // the device gave no usable sample format
    Stream,        // the record stream could not be made
    Start,         // the record stream did not start
};

struct Failure {
    Step step;
    int status; // the libpulse error code (PA_ERR_TIMEOUT when the server did not answer in time)
};

struct Format {
    int sampleRate = 0;
    int channels = 0;
};

// Records one source of the sound server as interleaved 32-bit float on
// libpulse's own thread. Every wait on the server is bounded, so a hung server
// makes open() or start() fail instead of freezing the caller.
// open(), start() and stop() are called from one thread; the data callback runs
// on the capture thread and never after stop() (or the destructor) returns.
class SourceCapture {
public:
    using DataFn = std::function<void(const float *interleaved, qsizetype frames)>;

    // `channels` forces a channel count (the server mixes); 0 keeps the device's.
    explicit SourceCapture(Source source, int channels = 0, int timeoutMs = 3000);
    ~SourceCapture();
    SourceCapture(const SourceCapture &) = delete;
    SourceCapture &operator=(const SourceCapture &) = delete;

    // Connects and finds the source and its format.
    std::optional<Failure> open();
    Format format() const;
    // The server's name of the source that open() found.
    QString sourceName() const;

    // Starts recording; `data` gets every block (silence for gaps the server reports).
    std::optional<Failure> start(DataFn data);

    // Stops recording and disconnects. Safe to call more than once.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace harklog::pulse
