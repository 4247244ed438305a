/*
 * Builds the panel shown during a capture: a blinking dot and status label, a large clock, the mic
 * level meter, explanation lines, a stop button and a memo editor. Recorder signals drive the
 * clock, the meter and the slide count, and a preference change can show or hide the slide line.
 * The memo is kept in step both ways with the recorder, and the editor is only rewritten when the
 * texts differ. A ping-pong animation sets the dot's opacity, running only while the panel is
 * visible.
 */
#include "recording_panel.h"
#include "recorder_strings.h"

#include "capture/meeting_recorder.h"
#include "common/format.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/x11/screen_capture.h"
#include "ui/components/button_styles.h"
#include "ui/components/colors.h"
#include "ui/components/faint_card.h"
#include "ui/components/level_meter.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace harklog {

namespace {

// The red dot; its opacity follows the panel's blink.
class Dot : public QWidget {
public:
    // The dot keeps a reference to the panel's opacity field, not a copy. The panel changes that
    // value and calls update(), and the dot reads it at each paint.
    explicit Dot(const qreal &opacity, QWidget *parent = nullptr) : QWidget(parent), m_opacity(opacity)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(accentRed());
        p.drawEllipse(rect());
    }

private:
    const qreal &m_opacity;
};

} // namespace

// stop may be empty; the button checks it before calling.
RecordingPanel::RecordingPanel(MeetingRecorder &recorder, std::function<void()> stop, QWidget *parent)
    : QWidget(parent), m_recorder(recorder), m_stop(std::move(stop))
{
    setObjectName(QStringLiteral("recordingPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(20);
    column->addStretch(1);
    column->addSpacing(24);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    status->addStretch(1);
    // m_dotOpacity must be a panel member because the dot holds on to it for as long as it exists.
    m_dot = new Dot(m_dotOpacity, this);
    m_dot->setObjectName(QStringLiteral("recordingDot"));
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto *recordingLabel = new QLabel(strings::recorder::recording, this);
    recordingLabel->setFont(style::font(style::TextStyle::Headline));
    status->addWidget(recordingLabel);
    status->addStretch(1);
    column->addLayout(status);

    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clockLabel"));
    m_clock->setFont(style::font(60, QFont::Light, style::Digits::Monospaced));
    m_clock->setAlignment(Qt::AlignCenter);
    column->addWidget(m_clock);

    m_meter = new LevelMeter(this);
    m_meter->setObjectName(QStringLiteral("levelMeter"));
    column->addWidget(m_meter, 0, Qt::AlignHCenter);

    auto *explanation = new QVBoxLayout;
    explanation->setSpacing(4);
    auto *first = new QLabel(strings::recorder::explanation, this);
    first->setFont(style::font(style::TextStyle::Callout));
    first->setAlignment(Qt::AlignCenter);
    first->setWordWrap(true);
    style::setSecondary(first);
    explanation->addWidget(first);
    m_slides = new QLabel(this);
    m_slides->setObjectName(QStringLiteral("slidesLine"));
    m_slides->setFont(style::font(style::TextStyle::Callout));
    m_slides->setAlignment(Qt::AlignCenter);
    style::setSecondary(m_slides);
    explanation->addWidget(m_slides);
    column->addLayout(explanation);

    // No shortcut of its own: Ctrl+Shift+R is the menu's toggle, which stops too.
    m_stopButton = new QPushButton(strings::recorder::stop, this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setFont(style::font(14, QFont::DemiBold));
    m_stopButton->setMinimumWidth(180);
    symbols::setSymbol(m_stopButton, QStringLiteral("stop.fill"), 14, symbols::Tone::White);
    RecordButtonStyle::apply(m_stopButton, true);
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        if (m_stop)
            m_stop();
    });
    column->addWidget(m_stopButton, 0, Qt::AlignHCenter);

    column->addSpacing(10);
    auto *memoBlock = new QWidget(this);
    // Together with the minimum set below, this keeps the memo between 420 and 620 px wide,
    // centred in the column.
    memoBlock->setMaximumWidth(620);
    auto *memoColumn = new QVBoxLayout(memoBlock);
    memoColumn->setContentsMargins(0, 0, 0, 0);
    memoColumn->setSpacing(6);
    auto *memoTitle = new QLabel(strings::recorder::memo, memoBlock);
    memoTitle->setFont(style::font(style::TextStyle::Headline));
    memoColumn->addWidget(memoTitle);
    auto *memoHint = new QLabel(strings::recorder::memoHint, memoBlock);
    memoHint->setFont(style::font(style::TextStyle::Caption));
    memoHint->setWordWrap(true);
    style::setSecondary(memoHint);
    memoColumn->addWidget(memoHint);
    auto *card = new FaintCard(memoBlock);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    m_memo = new QPlainTextEdit(card);
    m_memo->setObjectName(QStringLiteral("memoEditor"));
    m_memo->setFont(style::font(14));
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->viewport()->setAutoFillBackground(false);
    // With the viewport's fill turned off, this lets the FaintCard behind the editor show through.
    m_memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_memo->setMinimumHeight(150);
    cardLayout->addWidget(m_memo);
    memoColumn->addWidget(card);
    column->addWidget(memoBlock, 0, Qt::AlignHCenter);
    memoBlock->setMinimumWidth(420);

    column->addSpacing(24);
    column->addStretch(1);

    m_blink = new QVariantAnimation(this);
    // Opacity runs from 1.0 to 0.25 over 800 ms, easing in and out.
    m_blink->setStartValue(1.0);
    m_blink->setEndValue(0.25);
    m_blink->setDuration(800);
    m_blink->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_blink, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_dotOpacity = v.toReal();
        m_dot->update();
    });
    // Forward, then back, for as long as the panel shows.
    connect(m_blink, &QVariantAnimation::finished, this, [this] {
        // Flipping direction at each end makes a full fade out and back take 1.6 s. The next leg
        // starts only while the panel is visible, so a hidden panel ends the loop.
        m_blink->setDirection(m_blink->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                   : QAbstractAnimation::Forward);
        if (isVisible())
            m_blink->start();
    });

    // Each tick also refreshes the explanation, so the slide line follows the current count.
    connect(&m_recorder, &MeetingRecorder::elapsedChanged, this, [this] {
        updateClock();
        updateExplanation();
    });
    connect(&m_recorder, &MeetingRecorder::micLevelChanged, this, [this] { m_meter->setLevel(m_recorder.micLevel()); });
    connect(&m_recorder.screen(), &ScreenSampler::countChanged, this, &RecordingPanel::updateExplanation);
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        // Only the screen-capture preference affects this panel.
        if (key == prefs::captureScreen)
            updateExplanation();
    });
    connect(&m_recorder, &MeetingRecorder::memoChanged, this, &RecordingPanel::memoFromRecorder);
    // Every edit is pushed to the recorder. If the recorder reports it back, memoFromRecorder
    // finds the texts equal and leaves the editor alone.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { m_recorder.setMemo(m_memo->toPlainText()); });

    // Signals only report later changes, so the current memo, clock, slide line and level are
    // pulled once here.
    memoFromRecorder();
    updateClock();
    updateExplanation();
    m_meter->setLevel(m_recorder.micLevel());
}

void RecordingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting only when the animation is not running avoids jumping back to full opacity
    // mid-fade.
    if (m_blink->state() != QAbstractAnimation::Running)
        m_blink->start();
}

void RecordingPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_blink->stop();
}

void RecordingPanel::updateClock()
{
    m_clock->setText(formatClock(m_recorder.elapsed()));
}

void RecordingPanel::updateExplanation()
{
    // The slide line shows only when the preference is on (falling back to its default) and
    // capture is permitted. Otherwise it is hidden and its text is left untouched.
    const bool capturing = Preferences::instance().boolean(prefs::captureScreen, prefs::captureScreenDefault)
                           && x11::screenCapturePermitted();
    m_slides->setVisible(capturing);
    if (capturing)
        m_slides->setText(strings::recorder::slides(m_recorder.screen().count()));
}

void RecordingPanel::memoFromRecorder()
{
    // Only a change from elsewhere (the recorder clearing it) rewrites the editor;
    // the user's own typing is already there, cursor and all.
    if (m_memo->toPlainText() != m_recorder.memo())
        m_memo->setPlainText(m_recorder.memo());
}

} // namespace harklog
