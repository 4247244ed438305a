#include "chip.h"

#include "colors.h"
#include "components_strings.h"
#include "symbol_widgets.h"
#include "text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace harklog {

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
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("chipText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(style::font(style::TextStyle::Caption));
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    if (onRemove) {
        auto *remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("chipRemove"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::TabFocus);
        remove->setToolTip(strings::components::removeChip);
        remove->setAccessibleName(strings::components::removeChip);
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        symbols::setSymbol(remove, QStringLiteral("xmark"), 8, symbols::Tone::Secondary);
        connect(remove, &QToolButton::clicked, this, [onRemove] { onRemove(); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Chip::text() const
{
    return m_text->text();
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, faintFill(palette()));
}

} // namespace harklog
