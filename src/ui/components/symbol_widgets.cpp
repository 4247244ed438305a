/*
 * Gives each button or label one SymbolPainter child, found again by its object name, which keeps
 * the widget's symbol, size and tone, writes the symbol into the widget's property and draws the
 * picture. Buttons get an icon with a disabled state coloured from the palette's disabled text
 * colour; labels get a pixmap at their own device pixel ratio. The painter filters its widget's
 * palette and screen changes and redraws then, so the tinted picture follows light and dark
 * palettes and scale changes. symbolOf only reads the property back.
 */
#include "symbol_widgets.h"

#include "colors.h"
#include "symbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace harklog::symbols {

namespace {

// Picks the tint from the widget's current palette, so calling it again after a palette change
// yields the new colour; the return after the switch covers values outside the enum.
QColor toneColor(const QWidget *w, Tone tone)
{
    const QPalette &p = w->palette();
    switch (tone) {
    case Tone::Primary:
        return primaryText(p);
    case Tone::Secondary:
        return secondaryText(p);
    case Tone::Red:
        return accentRed();
    case Tone::White:
        return Qt::white;
    }
    return primaryText(p);
}

// Redraws a widget's symbol when its palette or scale changes.
class SymbolPainter : public QObject {
public:
    explicit SymbolPainter(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QLatin1String(painterName));
        widget->installEventFilter(this);
    }

    static constexpr const char *painterName = "harklog-symbol-painter";

    void show(const QString &symbol, int size, Tone tone)
    {
        // An unchanged symbol, size and tone returns here, so repeated calls do not rebuild
        // pixmaps.
        if (symbol == m_symbol && size == m_size && tone == m_tone)
            return;
        m_symbol = symbol;
        m_size = size;
        m_tone = tone;
        m_widget->setProperty(propertyName, symbol);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A screen change may bring another device pixel ratio, which the label pixmap depends on.
        if (watched == m_widget &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ScreenChangeInternal))
            apply();
        // Returning false lets the widget still handle the event itself.
        return false;
    }

private:
    void apply()
    {
        const QColor color = toneColor(m_widget, m_tone);
        // Widgets that are neither buttons nor labels get nothing drawn.
        if (auto *button = qobject_cast<QAbstractButton *>(m_widget)) {
            QColor off = m_widget->palette().color(QPalette::Disabled, QPalette::WindowText);
            button->setIcon(icon(m_symbol, m_size, color, off));
            button->setIconSize(QSize(m_size, m_size));
        } else if (auto *label = qobject_cast<QLabel *>(m_widget)) {
            label->setPixmap(pixmap(m_symbol, m_size, color, label->devicePixelRatioF()));
        }
    }

    // The painter is this widget's child, so it is deleted with the widget and the pointer never
    // outlives it.
    QWidget *m_widget;
    QString m_symbol;
    int m_size = 0;
    Tone m_tone = Tone::Primary;
};

SymbolPainter *painterOf(QWidget *w)
{
    // Only direct children are searched, and the cast relies on that object name being used only
    // by SymbolPainter.
    auto *found = w->findChild<QObject *>(QLatin1String(SymbolPainter::painterName), Qt::FindDirectChildrenOnly);
    return found ? static_cast<SymbolPainter *>(found) : new SymbolPainter(w);
}

} // namespace

void setSymbol(QAbstractButton *button, const QString &symbol, int pixelSize, Tone tone)
{
    painterOf(button)->show(symbol, pixelSize, tone);
}

void setSymbol(QLabel *label, const QString &symbol, int pixelSize, Tone tone)
{
    painterOf(label)->show(symbol, pixelSize, tone);
}

QString symbolOf(const QObject *widget)
{
    // A null widget gives an empty string.
    return widget ? widget->property(propertyName).toString() : QString();
}

} // namespace harklog::symbols
