/*
 * setSecondary attaches a helper object to a widget, at most once, and the widget owns it. The
 * helper recolours the widget's text to the secondary colour of its parent's palette, or of the
 * application palette when there is no parent. It watches the widget for palette and parent
 * changes and applies the colour again, so the tone follows appearance switches.
 */
#include "tones.h"

#include "colors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace harklog::style {

namespace {

class SecondaryTone : public QObject {
public:
    explicit SecondaryTone(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        // Returns false so the widget still receives every event.
        return false;
    }

private:
    void apply()
    {
        // Reading the parent's palette rather than the widget's own keeps the result independent
        // of the colours this helper has already set.
        const QPalette source = m_widget->parentWidget() ? m_widget->parentWidget()->palette() : QApplication::palette();
        const QColor wanted = secondaryText(source);
        QPalette own = m_widget->palette();
        if (own.color(QPalette::WindowText) == wanted && own.color(QPalette::Text) == wanted)
            return; // also ends the change event our own setPalette causes
        own.setColor(QPalette::WindowText, wanted);
        own.setColor(QPalette::Text, wanted);
        own.setColor(QPalette::ButtonText, wanted);
        m_widget->setPalette(own);
    }

    QWidget *m_widget;
};

} // namespace

void setSecondary(QWidget *widget)
{
    // The property marks widgets that already have a helper, so repeated calls add no second
    // filter.
    if (widget && !widget->property("harklogSecondary").toBool()) {
        widget->setProperty("harklogSecondary", true);
        new SecondaryTone(widget);
    }
}

} // namespace harklog::style
