#pragma once

#include "common/error.h"

#include <QString>

#include <memory>
#include <optional>

namespace harklog {

namespace pulse { class SourceCapture; }
class CafWriter;

// Records the computer's own sound output (the other side of a call) into a
// float CAF file: the monitor of the sound server's default output, mixed to
// two channels, written on the sound server's thread as it comes.
// Main thread; destroying a started tap stops it first.
class SystemAudioTap {
public:
    SystemAudioTap();
    ~SystemAudioTap();
    SystemAudioTap(const SystemAudioTap &) = delete;
    SystemAudioTap &operator=(const SystemAudioTap &) = delete;

    // Starts writing `path`. Errors are of the domain "tap", or the file error when
    // the file cannot be made. A failed start leaves nothing running and no file behind.
    Result<void> start(const QString &path);

    // Stops capturing and closes the file; returns once it is closed. Safe to repeat.
    void stop();

    bool isRunning() const;
    // The loudest sample written, in dB of full scale, once stopped; absent when
    // nothing was started.
    std::optional<float> peakLevelDB() const { return m_peakDB; }
    // Which source is recorded (for tests and diagnostics).
    QString sourceName() const;

private:
    std::unique_ptr<pulse::SourceCapture> m_capture;
    std::unique_ptr<CafWriter> m_file;
    QString m_source;
    std::optional<float> m_peakDB;
};

// The error of the domain "tap", code 1, with `message`.
Error tapError(const QString &message);

} // namespace harklog
