#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

namespace harklog {

class WhisperModelDownloader;

// The first-run setup: five rows with their states, re-read every 1.5 s
// while the sheet is shown (the sound-server and calendar checks off the main
// thread), and the one way out, `finish`, which runs the caller's done once.
class SetupModel : public QObject {
    Q_OBJECT
public:
    enum class Row { Microphone, OtherSide, Calendar, Screen, Whisper };

    // How the rows are checked and what their buttons do. The program's own by
    // default; tests put others in their place.
    struct Probes {
        std::function<bool()> microphoneReady; // off the main thread
        std::function<bool()> calendarReady;   // off the main thread
        std::function<bool()> screenReady;     // on the main thread
        std::function<void()> openSoundSettings;
        // Starts the meeting watch once a calendar is there.
        std::function<void()> startCalendar;
        std::optional<QString> claudePath;
    };
    static Probes defaultProbes();

    SetupModel(std::function<void()> done, WhisperModelDownloader &downloader, bool whisperBuiltIn,
               QObject *parent = nullptr, Probes probes = defaultProbes());
    ~SetupModel() override;

    bool isDone(Row row) const;
    // Without whisper in the build the model row says where whisper comes
    // from instead of offering the download.
    bool whisperBuiltIn() const { return m_whisperBuiltIn; }
    std::optional<double> downloadProgress() const;
    // "NN%": the progress truncated to a whole number.
    static QString percentText(double progress);
    std::optional<QString> claudePath() const { return m_probes.claudePath; }

    // The row's button (the calendar's chooses a calendar: linkCalendar).
    void act(Row row);
    // The calendar row's answer on Linux: a link to the chosen .ics file or
    // folder of them in the calendars folder, so that later changes to it are
    // read; then the meeting watch starts. False when no link could be made.
    bool linkCalendar(const QString &path);
    // Starts and stops the 1.5 s re-reading (while the sheet is shown); start reads at once.
    void start();
    void stop();
    // Reads the states again now (the checks that block run off the main thread).
    void refresh();
    // "始める": runs done, once.
    void finish();
    bool finished() const { return m_finished; }

signals:
    void changed();

private:
    std::function<void()> m_done;
    WhisperModelDownloader &m_downloader;
    bool m_whisperBuiltIn;
    Probes m_probes;
    QTimer m_tick;
    QThreadPool m_pool;
    bool m_checking = false;
    bool m_mic = false;
    bool m_calendar = false;
    bool m_screen = false;
    bool m_finished = false;
};

} // namespace harklog
