/*
 * Builds a row of checkable tab buttons from a list of items and checks the buttons whose id
 * equals the current id. setItems rebuilds the row, and each button's click goes to setCurrent.
 * setCurrent stores the id, rechecks every button through refresh, and emits currentChanged only
 * when the id differs. The strip itself paints only a faint bottom line; each button paints its
 * own title, selection bar and focus frame.
 */
#include "tab_strip.h"

#include "colors.h"
#include "text_styles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace harklog {

namespace {

// One tab: the title, and under it a 2-pixel bar when chosen.
class TabButton : public QAbstractButton {
public:
    TabButton(int id, const QString &title, QWidget *parent) : QAbstractButton(parent), m_id(id)
    {
        setText(title);
        setObjectName(QStringLiteral("tab%1").arg(id));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    int id() const { return m_id; }

    QSize sizeHint() const override
    {
        const QFontMetrics bold(titleFont(true));
        // Measured with the bold font whatever the state, so choosing a tab does not change its
        // width and shift its neighbours; the height adds 7 pixels between title and bar, plus the
        // bar's 2.
        return QSize(bold.horizontalAdvance(text()) + 2, bold.height() + 7 + 2);
    }

protected:
    static QFont titleFont(bool selected)
    {
        return style::font(13, selected ? QFont::DemiBold : QFont::Normal);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool selected = isChecked();
        p.setFont(titleFont(selected));
        p.setPen(selected ? primaryText(palette()) : secondaryText(palette()));
        const QFontMetrics fm(p.font());
        // The title is drawn in a band one line high at the top; the rest of the height is room
        // for the bar.
        const QRect textRect(0, 0, width(), fm.height());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text());
        if (selected)
            p.fillRect(QRect(0, height() - 2, width(), 2), primaryText(palette()));
        if (hasFocus()) {
            QPen focus(palette().color(QPalette::Highlight));
            focus.setWidth(1);
            p.setPen(focus);
            // Shrunk by one pixel so the 1-pixel pen stays inside, and by two more at the bottom
            // so the frame ends above the selection bar.
            p.drawRect(rect().adjusted(0, 0, -1, -3));
        }
    }

private:
    int m_id;
};

} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 1);
    m_row->setSpacing(24);
    m_row->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TabStrip::setItems(const QList<TabItem> &items)
{
    // Removes every layout item, including the trailing stretch (its widget() is null, so only the
    // item is deleted), before the new buttons go in.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_items = items;
    for (const TabItem &item : items) {
        auto *button = new TabButton(item.id, item.title, this);
        // Clicking goes through setCurrent, whose refresh sets the checked state again, so
        // clicking the chosen tab leaves it checked rather than toggling it off.
        connect(button, &QAbstractButton::clicked, this, [this, id = item.id] { setCurrent(id); });
        m_row->addWidget(button, 0, Qt::AlignBottom);
    }
    // The stretch after the buttons keeps them packed to the left.
    m_row->addStretch(1);
    refresh();
}

void TabStrip::setCurrent(int id)
{
    // refresh runs even when the id is unchanged, to undo a click's toggle on the current tab;
    // only a real change emits.
    const bool changed = id != m_current;
    m_current = id;
    refresh();
    if (changed)
        emit currentChanged(id);
}

void TabStrip::refresh()
{
    // Stretch items have no widget, so the cast fails and they are skipped.
    for (int i = 0; i < m_row->count(); ++i)
        if (auto *button = dynamic_cast<TabButton *>(m_row->itemAt(i)->widget()))
            button->setChecked(button->id() == m_current);
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor line = primaryText(palette());
    // The primary text colour at 12% opacity, so the line follows light and dark palettes.
    line.setAlphaF(0.12f);
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

} // namespace harklog
