/*
 * Builds the banner strip: a wrapping plain-text label that takes the row's spare width, then any
 * buttons appended after it, all painted over a rounded fill tinted by tone. setMessage alone
 * drives visibility, so callers only hand it text.
 */
#include "banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace harklog {

namespace {

QColor tint(Banner::Tone tone)
{
    QColor c = tone == Banner::Tone::Warning ? QColor(255, 149, 0) : QColor(255, 59, 48);
    c.setAlphaF(tone == Banner::Tone::Warning ? 0.18 : 0.15);
    return c;
}

} // namespace

Banner::Banner(Tone tone, const QString &objectName, QWidget *parent) : QWidget(parent), m_tone(tone)
{
    setObjectName(objectName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(objectName + QStringLiteral("Text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    // Starts hidden; the first non-empty setMessage shows it.
    hide();
}

void Banner::setMessage(const QString &text)
{
    m_text->setText(text);
    setVisible(!text.isEmpty());
}

QString Banner::message() const
{
    return m_text->text();
}

QPushButton *Banner::addButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // Kept from becoming an auto-default button, which in a dialog would take the Return key.
    button->setAutoDefault(false);
    layout()->addWidget(button);
    // The cast holds because the constructor installed a QHBoxLayout; centring keeps buttons level
    // when wrapped text makes the row taller.
    static_cast<QHBoxLayout *>(layout())->setAlignment(button, Qt::AlignVCenter);
    return button;
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The fill covers the whole widget, margins included, so the buttons and text sit inside the
    // tint.
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, tint(m_tone));
}

} // namespace harklog
