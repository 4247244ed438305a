/*
 * Builds the bar of playback controls and keeps it in step with a PlayerBarModel, which it owns
 * and which does all the work on the player. User input flows one way: button clicks, slider moves
 * and speed choices are forwarded to the model. Display flows the other way: the model's changed
 * signal triggers refresh, which reads every text, symbol and slider value back from the model.
 * The slider works in milliseconds, while the model works in seconds. The speed menu is rebuilt
 * from the model each time it opens.
 */
#include "player_bar.h"

#include "colors.h"
#include "components_strings.h"
#include "player.h"
#include "player_bar_model.h"
#include "symbol_widgets.h"
#include "symbols.h"
#include "text_styles.h"
#include "tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QSlider>
#include <QToolButton>

namespace harklog {

namespace {

// A click on the groove moves the thumb there instead of paging.
class JumpToClickStyle : public QProxyStyle {
public:
    // Turns on jump-to-click for the left button only; every other hint is answered by the wrapped
    // style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Every icon button is made the same way, with its help text used both as the tooltip and as the
// accessible name. Tab focus only, so a mouse click does not take focus from the page.
QToolButton *iconButton(QWidget *parent, const char *name, const QString &symbol, int size, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(help);
    button->setAccessibleName(help);
    symbols::setSymbol(button, symbol, size);
    return button;
}

// The fixed 52-pixel width and monospaced digits keep the slider from shifting as the digits
// change while playing.
QLabel *timeLabel(QWidget *parent, const char *name, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::font(style::TextStyle::Caption, style::Digits::Monospaced));
    label->setFixedWidth(52);
    label->setAlignment(alignment | Qt::AlignVCenter);
    style::setSecondary(label);
    return label;
}

} // namespace

// The model is parented to the bar, so it lives exactly as long as the bar does.
PlayerBar::PlayerBar(Player *player, QWidget *parent) : QWidget(parent), m_model(new PlayerBarModel(player, this))
{
    setObjectName(QStringLiteral("playerBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 9, 20, 9);
    row->setSpacing(12);

    m_back = iconButton(this, "playerBack", QStringLiteral("gobackward.15"), 16, strings::components::back15);
    m_play = iconButton(this, "playerPlay", QStringLiteral("play.circle.fill"), 26, strings::components::play);
    m_forward = iconButton(this, "playerForward", QStringLiteral("goforward.15"), 16, strings::components::forward15);
    m_elapsed = timeLabel(this, "playerElapsed", Qt::AlignRight);
    m_duration = timeLabel(this, "playerDuration", Qt::AlignLeft);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("playerSlider"));
    // The slider does not own a style it is given, so parenting the style to the slider is what
    // deletes it with the slider.
    auto *jump = new JumpToClickStyle;
    jump->setParent(m_slider);
    m_slider->setStyle(jump);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    m_slider->setFocusPolicy(Qt::TabFocus);

    m_speed = new QToolButton(this);
    m_speed->setObjectName(QStringLiteral("playerSpeed"));
    m_speed->setAutoRaise(true);
    m_speed->setPopupMode(QToolButton::InstantPopup);
    m_speed->setToolTip(strings::components::playbackSpeed);
    m_speed->setAccessibleName(strings::components::playbackSpeed);
    m_speed->setFont(style::font(style::TextStyle::Caption, style::Digits::Monospaced));
    // The speed text alone marks the button; the stylesheet hides the drop-down arrow that a popup
    // button would otherwise draw.
    m_speed->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_speedMenu = new QMenu(m_speed);
    m_speedMenu->setObjectName(QStringLiteral("playerSpeedMenu"));
    m_speed->setMenu(m_speedMenu);
    // Rebuilding on aboutToShow moves the checkmark to the current rate each time the menu opens.
    // The call right after this fills the menu once in advance.
    connect(m_speedMenu, &QMenu::aboutToShow, this, &PlayerBar::fillSpeedMenu);
    fillSpeedMenu();

    row->addWidget(m_back);
    row->addWidget(m_play);
    row->addWidget(m_forward);
    row->addWidget(m_elapsed);
    row->addWidget(m_slider, 1);
    row->addWidget(m_duration);
    row->addWidget(m_speed);

    connect(m_back, &QToolButton::clicked, m_model, &PlayerBarModel::back);
    connect(m_forward, &QToolButton::clicked, m_model, &PlayerBarModel::forward);
    connect(m_play, &QToolButton::clicked, m_model, &PlayerBarModel::togglePlay);
    // sliderMoved reports milliseconds, so 90500 becomes a drag to 90.5 s. Only the shown time
    // follows until sliderReleased seeks.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int ms) { m_model->drag(ms / 1000.0); });
    connect(m_slider, &QSlider::sliderReleased, m_model, &PlayerBarModel::release);
    // Clicks on the groove and keys move the thumb without a drag: the player
    // follows at once.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int) {
        // A mouse drag is handled by sliderMoved and sliderReleased, so it is skipped here. A
        // position equal to the model's value means nothing moved, so no seek is made.
        if (m_slider->isSliderDown() || m_slider->sliderPosition() == m_model->sliderValue())
            return;
        // The same drag-then-release pair as a mouse drag, so the player seeks once, at once.
        m_model->drag(m_slider->sliderPosition() / 1000.0);
        m_model->release();
    });
    connect(m_model, &PlayerBarModel::changed, this, &PlayerBar::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

void PlayerBar::fillSpeedMenu()
{
    m_speedMenu->clear();
    for (const auto &entry : m_model->speedEntries()) {
        QAction *action = m_speedMenu->addAction(entry.text);
        action->setObjectName(QStringLiteral("speed ") + entry.text);
        if (entry.chosen) {
            action->setIcon(symbols::icon(QStringLiteral("checkmark"), 16, primaryText(palette())));
            action->setProperty("symbol", QStringLiteral("checkmark"));
        }
        // The rate is captured by value for each entry. Using the model as the context drops the
        // connection if the model is destroyed.
        connect(action, &QAction::triggered, m_model, [model = m_model, rate = entry.rate] { model->chooseRate(rate); });
    }
}

void PlayerBar::refresh()
{
    // Every shown value is read from the model on each change, so this is the only place the
    // widgets are written.
    m_elapsed->setText(m_model->elapsedText());
    m_duration->setText(m_model->durationText());
    symbols::setSymbol(m_play, m_model->playSymbol(), 26);
    m_play->setToolTip(m_model->playHelp());
    m_play->setAccessibleName(m_model->playHelp());
    m_speed->setText(m_model->rateLabel());
    // While the thumb is held, writing the model's value would pull it back under the pointer, so
    // the slider is left alone until release.
    if (!m_slider->isSliderDown()) {
        // Blocking signals keeps the range and value updates from being reported as slider
        // actions.
        const QSignalBlocker quiet(m_slider);
        m_slider->setRange(0, m_model->sliderMaximum());
        // In milliseconds: a page step is 15 s, the same jump as the back and forward buttons, and
        // a single step is 5 s.
        m_slider->setPageStep(15000);
        m_slider->setSingleStep(5000);
        m_slider->setValue(m_model->sliderValue());
    }
}

// Paints the window colour behind the bar, then a one-pixel separator along its top in the primary
// text colour at 12% opacity.
void PlayerBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    QColor line = primaryText(palette());
    line.setAlphaF(0.12f);
    p.fillRect(QRect(0, 0, width(), 1), line);
}

} // namespace harklog
