#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

// Small layout helpers shared by the settings window and the sheets.
namespace harklog::viewbits {

inline QFont pixelFont(int px, QFont::Weight weight = QFont::Normal)
{
    return style::font(px, weight);
}

// Text colour at half opacity, kept right across light and dark.
inline void makeSecondary(QWidget *w)
{
    style::setSecondary(w);
}

// A label that shows data or fixed text exactly as it stands, never as markup.
inline QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// A dialog button that Return never presses unless it is made the default.
inline QPushButton *button(const QString &text, const QString &objectName, QWidget *parent = nullptr)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace harklog::viewbits
