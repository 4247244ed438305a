/*
 * Shows the DetailModel's status text and busy state as a rounded row. refresh runs at
 * construction and on each statusChanged or busyChanged. It switches between the spinner and the
 * check, shows the close button only when idle, and hides the whole row when idle with an empty
 * status. The close button clears the status through the model, and the resulting refresh hides
 * the row. The spinner turns on a 50 ms timer that exists only between its show and hide events.
 */
#include "status_row.h"
#include "detail_model.h"
#include "detail_strings.h"

#include "ui/components/colors.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QToolButton>

namespace harklog {

StatusRow::StatusRow(DetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("statusRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);

    m_spinner = new Spinner(this);
    m_spinner->setObjectName(QStringLiteral("statusSpinner"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_check = new QLabel(this);
    m_check->setObjectName(QStringLiteral("statusCheck"));
    symbols::setSymbol(m_check, QStringLiteral("checkmark.circle"), 14, symbols::Tone::Secondary);
    row->addWidget(m_check, 0, Qt::AlignVCenter);

    // An error may hold a long run without a blank (an address, a path):
    // it wraps anywhere rather than widen the page.
    auto *text = new WrapLabel(this);
    text->setSelectable(true);
    m_text = text;
    m_text->setObjectName(QStringLiteral("statusText"));
    m_text->setFont(style::font(style::TextStyle::Callout));
    // Expanding with height-for-width: wrapped text takes the free width, and the row grows taller
    // instead of wider.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_text->setSizePolicy(policy);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("statusClose"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(strings::detail::closeStatus);
    m_close->setAccessibleName(strings::detail::closeStatus);
    symbols::setSymbol(m_close, QStringLiteral("xmark"), 12, symbols::Tone::Secondary);
    // The status is cleared through the model, so every view of it updates, and statusChanged then
    // hides this row.
    connect(m_close, &QToolButton::clicked, this, [this] { m_model.setStatus(QString()); });
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    connect(&m_model, &DetailModel::statusChanged, this, &StatusRow::refresh);
    connect(&m_model, &DetailModel::busyChanged, this, &StatusRow::refresh);
    refresh();
}

void StatusRow::refresh()
{
    const bool busy = m_model.busy();
    m_spinner->setVisible(busy);
    m_check->setVisible(!busy);
    // No close button while busy, so a running flow's status cannot be dismissed.
    m_close->setVisible(!busy);
    m_text->setText(m_model.status());
    // Hidden only when nothing runs and the status is empty.
    setVisible(busy || !m_model.status().isEmpty());
}

void StatusRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(card, faintFill(palette()));
}

Spinner::Spinner(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset keeps the 2-wide pen inside the 14x14 hint.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(secondaryText(palette()), 2);
    QColor faint = track.color();
    // The track uses the secondary color at 35% of its own alpha.
    faint.setAlphaF(faint.alphaF() * 0.35);
    p.setPen(QPen(faint, 2));
    p.drawEllipse(r);
    QPen arc(primaryText(palette()), 2);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Qt angles are in sixteenths of a degree. The arc spans 100 degrees, and a negative start
    // makes a growing m_angle turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    // Guards against a second timer on a repeated show.
    if (!m_timer)
        m_timer = startTimer(50);
}

void Spinner::hideEvent(QHideEvent *)
{
    if (m_timer)
        killTimer(std::exchange(m_timer, 0));
}

void Spinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return;
    // 30 degrees every 50 ms is one full turn in 600 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

} // namespace harklog
