/*
 * A tab's empty-state card. The constructor stacks a symbol, a headline title, a wrapping
 * secondary message and an optional actions widget in a centred column, and the setters change
 * each piece in place later. setActions swaps the actions widget, hiding the old one at once and
 * deleting it through the event loop. The card paints its own faint rounded background.
 */
#include "empty_card.h"

#include "colors.h"
#include "symbol_widgets.h"
#include "text_styles.h"
#include "tones.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace harklog {

EmptyCard::EmptyCard(const QString &systemImage, const QString &title, const QString &message, QWidget *actions,
                     QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(24, 40, 24, 40);
    m_column->setSpacing(12);

    auto *image = m_image = new QLabel(this);
    image->setObjectName(QStringLiteral("emptyCardSymbol"));
    image->setAlignment(Qt::AlignHCenter);
    symbols::setSymbol(image, systemImage, 30, symbols::Tone::Secondary);
    m_column->addWidget(image, 0, Qt::AlignHCenter);

    auto *titleLabel = m_title = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyCardTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setFont(style::font(style::TextStyle::Headline));
    m_column->addWidget(titleLabel, 0, Qt::AlignHCenter);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("emptyCardMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignHCenter);
    // Only the message wraps, and it is added without a centring alignment, so it takes the
    // column's full width and long text breaks into centred lines.
    m_message->setWordWrap(true);
    m_message->setFont(style::font(style::TextStyle::Callout));
    style::setSecondary(m_message);
    m_column->addWidget(m_message);

    // Goes through setActions so the constructor and later swaps share parenting, margins and
    // placement; m_actions is still null here, so nothing is removed.
    setActions(actions);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void EmptyCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyCard::setSymbol(const QString &systemImage)
{
    symbols::setSymbol(m_image, systemImage, 30, symbols::Tone::Secondary);
}

void EmptyCard::setMessage(const QString &message)
{
    m_message->setText(message);
}

void EmptyCard::setActions(QWidget *actions)
{
    if (m_actions) {
        m_column->removeWidget(m_actions);
        // Gone at once, though deleted later (it may be sending the click that replaced it).
        m_actions->hide();
        m_actions->deleteLater();
    }
    m_actions = actions;
    // Null clears the actions and leaves only the three labels in the column.
    if (!actions)
        return;
    actions->setParent(this);
    // The 4 px top margin adds to the column's 12 px spacing above the actions.
    actions->setContentsMargins(0, 4, 0, 0);
    m_column->addWidget(actions, 0, Qt::AlignHCenter);
    // setParent hides a widget, so it must be shown again to appear on a card that is already
    // visible.
    actions->show();
}

void EmptyCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(card, faintFill(palette()));
}

} // namespace harklog
