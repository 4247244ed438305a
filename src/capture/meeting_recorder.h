#pragma once

#include "screen_sampler.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace harklog {

namespace pulse { class SourceCapture; }
class CafWriter;
class SystemAudioTap;

// Records a meeting into a fresh capture folder "meeting-<UUID>" (mode 0700) in
// the temporary folder: the microphone into "mic.caf", the computer's own sound
// into "system.caf" and, when "captureScreen" is on and the screen can be read,
// slide pictures into "slides/". Main thread; problems are shown through
// `message`, nothing is thrown. Destroying a recording recorder stops its
// capture threads and closes its files first (the folder stays unfiled).
class MeetingRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(float micLevel READ micLevel NOTIFY micLevelChanged)
    Q_PROPERTY(QString memo READ memo WRITE setMemo NOTIFY memoChanged)
    Q_PROPERTY(bool systemSilent READ systemSilent WRITE setSystemSilent NOTIFY systemSilentChanged)
public:
    explicit MeetingRecorder(QObject *parent = nullptr);
    ~MeetingRecorder() override;

    // Starts a recording; does nothing while one runs.
    void start();
    // Stops the recording and returns its capture folder; absent when none runs.
    std::optional<QString> stop();

    bool recording() const { return m_recording; }
    double elapsed() const { return m_elapsed; }
    const QString &message() const { return m_message; }
    float micLevel() const { return m_micLevel; }
    const QString &memo() const { return m_memo; }
    void setMemo(const QString &memo);
    bool systemSilent() const { return m_systemSilent; }
    void setSystemSilent(bool silent);
    // The capture folder of the current or last recording; empty before the first.
    const QString &folder() const { return m_folder; }
    const QDateTime &started() const { return m_started; }
    ScreenSampler &screen() { return m_screen; }

    // --- the rules, open for tests ---
    // Samples per meter value (of the first channel).
    static constexpr int levelBlockFrames = 4096;
    // Meter value 0..1 of a block of interleaved samples, from its first channel:
    // -60 dBFS RMS and below give 0, 0 dBFS gives 1, linear in dB between.
    static float micLevel(const float *interleaved, qsizetype frames, int channels);
    static float levelFromMeanSquare(double meanSquare);
    // The other side stayed silent: a recording longer than 5 s whose system track
    // peaks below -50 dBFS. `peak` is read only when the length counts.
    static bool isSystemSilent(double elapsedSeconds, const std::function<std::optional<float>()> &peak);

signals:
    void recordingChanged();
    void elapsedChanged();
    void messageChanged();
    void micLevelChanged();
    void memoChanged();
    void systemSilentChanged();

private:
    struct Mic;
    void setMessage(const QString &message);
    void setMicLevel(float level);
    void releaseCapture();

    bool m_recording = false;
    double m_elapsed = 0;
    QString m_message;
    float m_micLevel = 0;
    QString m_memo;
    bool m_systemSilent = false;
    QString m_folder;
    QDateTime m_started = QDateTime::currentDateTime();
    ScreenSampler m_screen;
    QTimer m_clock;
    std::unique_ptr<Mic> m_mic;
    std::unique_ptr<SystemAudioTap> m_sys;
    // The other side's loudest sample, taken when its track closes.
    std::optional<float> m_systemPeakDB;
};

} // namespace harklog
