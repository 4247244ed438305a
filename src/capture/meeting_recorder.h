#pragma once

#include "screen_sampler.h"

#include "library/capture_folder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace harklog {

namespace pulse { class SourceCapture; }
class CafWriter;
class SystemAudioTap;

// Records a meeting into a fresh capture folder (library/capture_folder.h): the
// microphone into "mic.caf", the computer's own sound into "system.caf" and,
// when "captureScreen" is on and the screen can be read, slide pictures into
// "slides/"; the memo typed meanwhile follows into "memo.txt" a moment after
// each change. The folder's lock is held from start until the next start (or
// discard, or the end of the recorder), so that no other program files it
// while it is recorded or being filed. Main thread; problems are shown through
// `message`, nothing is thrown. Destroying a recording recorder stops its
// capture threads and closes its files first: the folder stays, to be filed at
// the next start.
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
    // Ends the recording without keeping it: its capture folder is removed.
    void discard();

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
    // How long after the last change the memo is written into the capture folder.
    static constexpr int memoDelayMs = 1000;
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
    std::unique_ptr<Mic> openMicrophone();
    bool makeFolder();
    bool startMicrophone(Mic &mic);
    void startSystemAudio();
    void begin();
    void startScreen();
    void abandonFolder();
    void setMessage(const QString &message);
    void setMicLevel(float level);
    void writeMemo();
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
    QElapsedTimer m_monotonic; // the clock of `elapsed`: immune to changes of the wall clock
    QTimer m_memoWrite;
    // Counts starts and stops: a level queued by an earlier capture is dropped.
    quint64 m_generation = 0;
    capturefolder::Lock m_lock;
    std::unique_ptr<Mic> m_mic;
    std::unique_ptr<SystemAudioTap> m_sys;
    // The other side's loudest sample, taken when its track closes.
    std::optional<float> m_systemPeakDB;
};

} // namespace harklog
