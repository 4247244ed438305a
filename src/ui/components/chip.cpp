/*
 * A tag capsule widget. A horizontal layout holds an optional symbol, a ChipText label that elides
 * itself, and an optional remove button that calls the given callback. The chip's Maximum policy
 * lets layouts shrink it, and the label's minimum hint lets it go down to one character and an
 * ellipsis. Each resize checks again whether the text is cut, then sets or clears the full-text
 * tool tip. The chip paints its own capsule background in the palette's faint fill.
 */
#include "chip.h"

#include "colors.h"
#include "components_strings.h"
#include "symbol_widgets.h"
#include "text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolButton>

namespace harklog {

namespace {

// One line of text, cut at its right end with "…" when narrower than the text.
class ChipText : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        // The first character and the ellipsis.
        const QFontMetrics fm(font());
        // E.g. a text starting with "M" gives "M…"; an empty text gives the ellipsis alone.
        const QString least = text().left(1) + QChar(0x2026);
        // Capped at the full hint, so a one-character text never asks for more than the whole text
        // needs.
        return {std::min(fm.horizontalAdvance(least), sizeHint().width()), sizeHint().height()};
    }

    // True exactly when paintEvent is eliding, because the laid-out width is below what the whole
    // text wants.
    bool isCut() const { return width() < sizeHint().width(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        // The text is elided to the current width on each paint; QLabel's own paintEvent is not
        // called.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

} // namespace

Chip::Chip(const QString &text, const QString &systemImage, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    if (!systemImage.isEmpty()) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("chipSymbol"));
        symbols::setSymbol(image, systemImage, 10);
        row->addWidget(image, 0, Qt::AlignVCenter);
    }
    m_text = new ChipText(text, this);
    m_text->setObjectName(QStringLiteral("chipText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(style::font(style::TextStyle::Caption));
    // With stretch 1 and Preferred width, the label is the part that gives up room, while the
    // symbol and remove button keep their hints.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (onRemove) {
        auto *remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("chipRemove"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::TabFocus);
        remove->setToolTip(strings::components::removeChip);
        remove->setAccessibleName(strings::components::removeChip);
        // Reached with Tab, it shows so (its frame keeps its size either way).
        remove->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 0; }"
                                             "QToolButton:focus { border-color: palette(highlight); }"));
        symbols::setSymbol(remove, QStringLiteral("xmark"), 8, symbols::Tone::Secondary);
        // The callback is captured by copy, so it lives as long as the connection.
        connect(remove, &QToolButton::clicked, this, [onRemove] { onRemove(); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    // Never wider than its text needs; narrower only by cutting the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString Chip::text() const
{
    return m_text->text();
}

bool Chip::isCut() const
{
    // The constructor is the only place m_text is set, and it always makes a ChipText, so the
    // downcast holds.
    return static_cast<const ChipText *>(m_text)->isCut();
}

void Chip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout has placed the text by now only when the chip is shown.
    if (layout())
        layout()->activate();
    // An empty string removes the tool tip, so widening the chip clears a stale one; converting
    // from plain text shows markup in a tag literally.
    setToolTip(isCut() ? Qt::convertFromPlainText(m_text->text()) : QString());
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased edge stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, faintFill(palette()));
}

} // namespace harklog
