#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Small layout helpers shared by the settings window and the sheets.
namespace harklog::viewbits {

inline QFont pixelFont(int px, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Text colour at half opacity, following the palette.
inline void makeSecondary(QWidget *w)
{
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor c = p.color(group, QPalette::WindowText);
        c.setAlphaF(c.alphaF() * 0.5);
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
    }
    w->setPalette(p);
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
