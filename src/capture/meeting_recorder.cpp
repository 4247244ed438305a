#include "meeting_recorder.h"

#include "capture_strings.h"
#include "system_audio_tap.h"

#include "platform/audio/caf_writer.h"
#include "platform/paths.h"
#include "common/text.h"
#include "platform/preferences.h"
#include "platform/pulse/source_capture.h"
#include "platform/x11/screen_capture.h"
#include "platform/preference_keys.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <sys/stat.h>

namespace harklog {

// The microphone's capture, its file and the meter's running block. The block
// state is touched only on the capture thread.
struct MeetingRecorder::Mic {
    pulse::SourceCapture capture{pulse::Source::Microphone};
    std::unique_ptr<CafWriter> file;
    double sumSquares = 0;
    int blockFrames = 0;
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
    return strings::capture::soundServerUnavailable(f.status);
}

MeetingRecorder::MeetingRecorder(QObject *parent) : QObject(parent)
{
    m_clock.setInterval(500);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_elapsed = m_started.msecsTo(QDateTime::currentDateTime()) / 1000.0;
        emit elapsedChanged();
    });
}

MeetingRecorder::~MeetingRecorder()
{
    releaseCapture();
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
        m_systemPeakDB = m_sys->peakLevelDB();
        m_sys.reset();
    }
    m_screen.cancel();
    m_clock.stop();
}

float MeetingRecorder::levelFromMeanSquare(double meanSquare)
{
    const float rms = std::sqrt(float(meanSquare));
    float level = (20.0f * std::log10(std::max(rms, 0.000001f)) + 60.0f) / 60.0f;
    level = std::min(level, 1.0f);
    if (!(level >= 0.0f)) // negative or NaN
        return 0.0f;
    return level;
}

float MeetingRecorder::micLevel(const float *interleaved, qsizetype frames, int channels)
{
    if (!interleaved || frames <= 0 || channels <= 0)
        return 0.0f;
    double sum = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const float x = interleaved[i * channels];
        sum += double(x) * x;
    }
    return levelFromMeanSquare(sum / double(frames));
}

bool MeetingRecorder::isSystemSilent(double elapsedSeconds, const std::function<std::optional<float>()> &peak)
{
    if (!(elapsedSeconds > 5.0))
        return false;
    const std::optional<float> p = peak();
    return p && *p < -50.0f;
}

void MeetingRecorder::start()
{
    if (m_recording)
        return;

    // A private folder: the tracks are the user's conversation.
    const QString temp = paths::temporary();
    QDir().mkpath(temp);
    const QString folder = QDir(temp).filePath(
        QStringLiteral("meeting-") + text::newUuidText());
    (void)::mkdir(QFile::encodeName(folder).constData(), 0700); // a failure shows when "mic.caf" cannot be made
    m_folder = folder;

    auto mic = std::make_unique<Mic>();
    if (auto failure = mic->capture.open()) {
        setMessage(strings::capture::micUnavailable(describe(*failure)));
        return;
    }
    const pulse::Format format = mic->capture.format();
    const QString micPath = QDir(folder).filePath(QStringLiteral("mic.caf"));
    auto file = CafWriter::create(micPath, format.sampleRate, format.channels);
    if (!file.ok()) {
        setMessage(strings::capture::micFileFailed(file.error().message));
        return;
    }
    mic->file = std::move(file.value());
    Mic *m = mic.get();
    const int channels = format.channels;
    if (auto failure = mic->capture.start([this, m, channels](const float *samples, qsizetype frames) {
            (void)m->file->write(samples, frames); // a lost block is not worth stopping for
            // The meter takes one value per 4096 frames of the first channel.
            for (qsizetype i = 0; i < frames; ++i) {
                const float x = samples[i * channels];
                m->sumSquares += double(x) * x;
                if (++m->blockFrames == levelBlockFrames) {
                    const float level = levelFromMeanSquare(m->sumSquares / levelBlockFrames);
                    m->sumSquares = 0;
                    m->blockFrames = 0;
                    // Queued to the recorder, which outlives the capture thread.
                    QMetaObject::invokeMethod(this, [this, level] { setMicLevel(level); }, Qt::QueuedConnection);
                }
            }
        })) {
        mic->file.reset();
        QFile::remove(micPath);
        setMessage(strings::capture::micUnavailable(describe(*failure)));
        return;
    }
    m_mic = std::move(mic);

    m_systemPeakDB.reset();
    auto sys = std::make_unique<SystemAudioTap>();
    const auto sysStarted = sys->start(QDir(folder).filePath(QStringLiteral("system.caf")));
    if (sysStarted.ok()) {
        m_sys = std::move(sys);
        setMessage(QString());
    } else {
        setMessage(strings::capture::systemAudioFailed(sysStarted.error().message));
    }

    m_started = QDateTime::currentDateTime();
    m_elapsed = 0;
    emit elapsedChanged();
    m_recording = true;
    emit recordingChanged();
    setMemo(QString());

    if (Preferences::instance().boolean(prefs::captureScreen, prefs::captureScreenDefault)) {
        if (x11::screenCapturePermitted())
            m_screen.start(folder);
        else
            setMessage(strings::capture::screenNotPermitted);
    }
    m_clock.start();
}

std::optional<QString> MeetingRecorder::stop()
{
    if (!m_recording)
        return std::nullopt;
    releaseCapture();
    m_recording = false;
    emit recordingChanged();
    setMicLevel(0);
    setSystemSilent(isSystemSilent(m_elapsed, [this] { return m_systemPeakDB; }));
    return m_folder;
}

void MeetingRecorder::setMessage(const QString &message)
{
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
}

void MeetingRecorder::setSystemSilent(bool silent)
{
    if (m_systemSilent == silent)
        return;
    m_systemSilent = silent;
    emit systemSilentChanged();
}

} // namespace harklog
