/*
 * Drives one recording through its steps: the microphone is opened before a capture folder is
 * made, its samples go from the capture thread into mic.caf and the level meter, and then the
 * system sound tap, the start stamp, the screen sampler and the half-second elapsed clock follow.
 * Both stop and discard go through releaseCapture before anything else touches the folder; stop
 * then flushes a pending memo and keeps the folder, while discard removes it. A generation
 * counter, bumped at each microphone start and each end, lets levels queued from the capture
 * thread be dropped once their recording is over.
 */
#include "meeting_recorder.h"

#include "capture_strings.h"
#include "level_meter.h"
#include "system_audio_tap.h"

#include "platform/audio/caf_writer.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/pulse/source_capture.h"
#include "platform/x11/screen_capture.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace harklog {

// The microphone's capture, its file and the meter. The meter is touched only
// on the capture thread.
struct MeetingRecorder::Mic {
    // Filled in by openMicrophone and given its file by startMicrophone; the capture callback
    // reaches file and meter through a raw pointer, which stays valid because releaseCapture stops
    // the capture before resetting this struct.
    pulse::SourceCapture capture{pulse::Source::Microphone};
    std::unique_ptr<CafWriter> file;
    LevelMeter meter;
};

static QString describe(const pulse::Failure &f)
{
    switch (f.step) {
    case pulse::Step::Connect: return strings::capture::soundServerUnavailable(f.status);
    case pulse::Step::DefaultDevice: return strings::capture::noDefaultInput(f.status);
    case pulse::Step::Device: return strings::capture::inputNotFound(f.status);
    case pulse::Step::Format: return strings::capture::formatFailed(f.status);
    case pulse::Step::Stream: return strings::capture::procedureFailed(f.status);
    case pulse::Step::Start: return strings::capture::deviceStartFailed(f.status);
    }
    // Reached only for a step value outside the ones listed above.
    return strings::capture::soundServerUnavailable(f.status);
}

MeetingRecorder::MeetingRecorder(QObject *parent) : QObject(parent)
{
    m_clock.setInterval(500);
    // Elapsed time moves in steps of this 500 ms tick, so stop sees a value up to half a second
    // behind; begin resets it to 0.
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_elapsed = m_monotonic.elapsed() / 1000.0;
        emit elapsedChanged();
    });
    m_memoWrite.setSingleShot(true);
    m_memoWrite.setInterval(memoDelayMs);
    connect(&m_memoWrite, &QTimer::timeout, this, &MeetingRecorder::writeMemo);
}

MeetingRecorder::~MeetingRecorder()
{
    releaseCapture();
    if (m_recording && m_memoWrite.isActive())
        writeMemo();
}

void MeetingRecorder::releaseCapture()
{
    // Threads first, then files: no block is written into a closed file.
    if (m_mic) {
        m_mic->capture.stop();
        if (m_mic->file)
            (void)m_mic->file->close();
        m_mic.reset();
    }
    if (m_sys) {
        m_sys->stop();
        // Read before the tap is destroyed, because stop judges the other side's silence from it;
        // it stays absent when the tap never started.
        m_systemPeakDB = m_sys->peakLevelDB();
        m_sys.reset();
    }
    m_screen.cancel();
    m_clock.stop();
}

bool MeetingRecorder::isSystemSilent(double elapsedSeconds, const std::function<std::optional<float>()> &peak)
{
    // The negated test also returns false for NaN. Example: 4.5 s returns false without calling
    // peak; 12 s with a peak of -55 dBFS returns true, while a peak of -40 or an absent peak gives
    // false.
    if (!(elapsedSeconds > 5.0))
        return false;
    const std::optional<float> p = peak();
    return p && *p < -50.0f;
}

void MeetingRecorder::start()
{
    if (m_recording)
        return;
    // The microphone is asked first: when it cannot be used, no folder is made.
    std::unique_ptr<Mic> mic = openMicrophone();
    if (!mic || !makeFolder())
        return;
    // The folder already exists here, so a failed microphone start removes it again and releases
    // its lock.
    if (!startMicrophone(*mic)) {
        abandonFolder();
        return;
    }
    m_mic = std::move(mic);
    // A failure of the system sound does not stop the recording; only the message tells of it.
    startSystemAudio();
    begin();
    startScreen();
    m_clock.start();
}

std::unique_ptr<MeetingRecorder::Mic> MeetingRecorder::openMicrophone()
{
    auto mic = std::make_unique<Mic>();
    if (auto failure = mic->capture.open()) {
        setMessage(strings::capture::micUnavailable(describe(*failure)));
        return nullptr;
    }
    return mic;
}

bool MeetingRecorder::makeFolder()
{
    auto created = capturefolder::create();
    if (!created.ok()) {
        setMessage(strings::capture::micFileFailed(created.error().message));
        return false;
    }
    m_folder = created.value().folder;
    m_lock = std::move(created.value().lock); // the previous capture's lock goes with it
    return true;
}

void MeetingRecorder::abandonFolder()
{
    capturefolder::remove(m_folder);
    m_lock.release();
}

bool MeetingRecorder::startMicrophone(Mic &mic)
{
    const pulse::Format format = mic.capture.format();
    auto file = CafWriter::create(QDir(m_folder).filePath(capturefolder::micName), format.sampleRate, format.channels);
    if (!file.ok()) {
        setMessage(strings::capture::micFileFailed(file.error().message));
        return false;
    }
    mic.file = std::move(file.value());
    Mic *m = &mic;
    const int channels = format.channels;
    // Bumped before the callback captures it, so levels from any earlier capture no longer match.
    const quint64 generation = ++m_generation;
    const auto failure = mic.capture.start([this, m, channels, generation](const float *samples, qsizetype frames) {
        (void)m->file->write(samples, frames); // a lost block is not worth stopping for
        m->meter.feed(samples, frames, channels, [this, generation](float level) {
            // Queued to the recorder, which outlives the capture thread; a level
            // that arrives after stop is dropped, so the meter reads 0 then.
            QMetaObject::invokeMethod(
                this,
                [this, generation, level] {
                    if (m_recording && generation == m_generation)
                        setMicLevel(level);
                },
                Qt::QueuedConnection);
        });
    });
    if (failure) {
        mic.file.reset();
        setMessage(strings::capture::micUnavailable(describe(*failure)));
        return false;
    }
    return true;
}

void MeetingRecorder::startSystemAudio()
{
    m_systemPeakDB.reset();
    auto sys = std::make_unique<SystemAudioTap>();
    const auto sysStarted = sys->start(QDir(m_folder).filePath(capturefolder::systemName));
    if (sysStarted.ok()) {
        m_sys = std::move(sys);
        // Success clears any earlier message; startScreen runs after this, so its message replaces
        // a system sound failure shown here.
        setMessage(QString());
    } else {
        setMessage(strings::capture::systemAudioFailed(sysStarted.error().message));
    }
}

void MeetingRecorder::begin()
{
    m_started = QDateTime::currentDateTime();
    m_monotonic.start();
    // Read back when the folder has to be filed after a crash.
    capturefolder::writeStarted(m_folder, m_started);
    m_elapsed = 0;
    emit elapsedChanged();
    m_recording = true;
    emit recordingChanged();
    // Runs after m_recording is set, so clearing a previous recording's memo also starts the memo
    // timer and writes the empty memo into the new folder.
    setMemo(QString());
}

void MeetingRecorder::startScreen()
{
    if (!Preferences::instance().boolean(prefs::captureScreen, prefs::captureScreenDefault))
        return;
    if (x11::screenCapturePermitted())
        m_screen.start(m_folder);
    else
        setMessage(strings::capture::screenNotPermitted);
}

std::optional<QString> MeetingRecorder::stop()
{
    if (!m_recording)
        return std::nullopt;
    releaseCapture();
    if (m_memoWrite.isActive()) {
        m_memoWrite.stop();
        writeMemo(); // the folder holds the whole memo while it waits to be filed
    }
    ++m_generation;
    m_recording = false;
    emit recordingChanged();
    setMicLevel(0);
    // The value is the last tick's: a 5.3 s recording may still stand at 5.0 and is then never
    // judged silent.
    setSystemSilent(isSystemSilent(m_elapsed, [this] { return m_systemPeakDB; }));
    return m_folder;
}

void MeetingRecorder::discard()
{
    if (!m_recording)
        return;
    releaseCapture();
    // A pending memo write is dropped rather than flushed, since the folder is removed right
    // after.
    m_memoWrite.stop();
    ++m_generation;
    m_recording = false;
    emit recordingChanged();
    setMicLevel(0);
    abandonFolder();
}

void MeetingRecorder::writeMemo()
{
    // Empty before the first recording, when there is no folder to write into.
    if (!m_folder.isEmpty())
        (void)capturefolder::writeMemo(m_folder, m_memo); // a failure keeps the last written memo
}

void MeetingRecorder::setMessage(const QString &message)
{
    // Each setter emits its signal only on a real change, so listeners get no repeated
    // notifications.
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void MeetingRecorder::setMicLevel(float level)
{
    if (m_micLevel == level)
        return;
    m_micLevel = level;
    emit micLevelChanged();
}

void MeetingRecorder::setMemo(const QString &memo)
{
    if (m_memo == memo)
        return;
    m_memo = memo;
    emit memoChanged();
    // Kept in the capture folder at most a moment after each change (also while
    // typing goes on), so a crash keeps what was typed.
    if (m_recording && !m_memoWrite.isActive())
        m_memoWrite.start();
}

void MeetingRecorder::setSystemSilent(bool silent)
{
    if (m_systemSilent == silent)
        return;
    m_systemSilent = silent;
    emit systemSilentChanged();
}

} // namespace harklog
