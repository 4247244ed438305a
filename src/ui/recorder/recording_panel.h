#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

namespace harklog {

class LevelMeter;
class MeetingRecorder;

// Fills the detail column while a recording runs: a blinking dot, the clock,
// the microphone level, what is being captured, the stop button and the memo,
// which is the recorder's own memo (typing writes straight into it).
class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    RecordingPanel(MeetingRecorder &recorder, std::function<void()> stop, QWidget *parent = nullptr);

    // The dot's opacity at this moment (1 down to 0.25 and back).
    qreal dotOpacity() const { return m_dotOpacity; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateClock();
    void updateExplanation();
    void memoFromRecorder();

    MeetingRecorder &m_recorder;
    std::function<void()> m_stop;
    QWidget *m_dot;
    qreal m_dotOpacity = 1;
    QVariantAnimation *m_blink;
    QLabel *m_clock;
    LevelMeter *m_meter;
    QLabel *m_slides;
    QPushButton *m_stopButton;
    QPlainTextEdit *m_memo;
};

} // namespace harklog
