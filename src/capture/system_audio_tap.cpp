/*
 * Records the sound server's output monitor into a CAF file. start() opens the capture, learns its
 * sample rate and channel count, creates the writer with that format, then starts the capture with
 * a callback that hands each block to the writer. The tap owns both objects, and stop() stops the
 * capture before closing the writer and reading its peak. Failures of the capture steps become
 * errors of the domain "tap".
 */
#include "system_audio_tap.h"

#include "capture_strings.h"

#include "platform/audio/caf_writer.h"
#include "platform/pulse/source_capture.h"

#include <QFile>

namespace harklog {

Error tapError(const QString &message)
{
    return Error{domains::tap, 1, message};
}

// Each capture step gets its own message. Only the default-device step keeps the server's status
// as the error code; the others use code 1. A step not named in the switch falls back to the
// connect message.
static Error failureError(const pulse::Failure &f)
{
    switch (f.step) {
    case pulse::Step::Connect: return tapError(strings::capture::tapCreateFailed(f.status));
    case pulse::Step::DefaultDevice: return Error{domains::tap, f.status, strings::capture::tapGeneric(f.status)};
    case pulse::Step::Device: return tapError(strings::capture::aggregateFailed(f.status));
    case pulse::Step::Format: return tapError(strings::capture::formatFailed(f.status));
    case pulse::Step::Stream: return tapError(strings::capture::procedureFailed(f.status));
    case pulse::Step::Start: return tapError(strings::capture::deviceStartFailed(f.status));
    }
    return tapError(strings::capture::tapCreateFailed(f.status));
}

SystemAudioTap::SystemAudioTap() = default;

SystemAudioTap::~SystemAudioTap()
{
    stop();
}

Result<void> SystemAudioTap::start(const QString &path)
{
    // A second start while one runs is refused; the running capture and file are left untouched.
    if (m_capture)
        return tapError(strings::capture::deviceStartFailed(0));
    // Two channels, as a mix of everything that plays.
    auto capture = std::make_unique<pulse::SourceCapture>(pulse::Source::OutputMonitor, 2);
    if (auto failure = capture->open())
        return failureError(*failure);
    const pulse::Format format = capture->format();
    auto file = CafWriter::create(path, format.sampleRate, format.channels);
    if (!file.ok())
        return file.error();
    CafWriter *writer = file.value().get();
    // The file is written only on the capture thread until stop() has joined it.
    if (auto failure = capture->start([writer](const float *samples, qsizetype frames) {
            (void)writer->write(samples, frames); // a lost block is not worth stopping for
        })) {
        // The capture is released before the writer that its callback points at.
        capture.reset();
        file.value().reset();
        QFile::remove(path); // a failed start leaves no empty track behind
        return failureError(*failure);
    }
    m_source = capture->sourceName();
    m_capture = std::move(capture);
    m_file = std::move(file.value());
    return {};
}

void SystemAudioTap::stop()
{
    if (m_capture)
        m_capture->stop(); // no block arrives after this
    m_capture.reset();
    if (m_file) {
        (void)m_file->close();
        // The peak is read only after close; m_peakDB stays absent when no file was opened.
        m_peakDB = peakToDB(m_file->peak());
    }
    m_file.reset();
}

bool SystemAudioTap::isRunning() const
{
    return m_capture != nullptr;
}

QString SystemAudioTap::sourceName() const
{
    return m_source;
}

} // namespace harklog
