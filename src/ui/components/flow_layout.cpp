/*
 * A QLayout that wraps its items into rows and leaves the arithmetic to the flow functions.
 * itemSizes collects each visible item's size hint and minimum width and lets flow::fit narrow
 * them to a width. flow::measure then gives the size needed and flow::place the corners. The
 * layout owns its items and deletes them in the destructor; each change calls invalidate so the
 * parent asks for the height again.
 */
#include "flow_layout.h"

#include "flow_layout_model.h"

#include <QWidget>

#include <cmath>

namespace harklog {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value returns null for an out-of-range index instead of asserting.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::spacing() const
{
    return m_spacing;
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Empty: the layout claims no extra space in either direction.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

QList<QSizeF> FlowLayout::itemSizes(std::optional<qreal> width) const
{
    QList<QSizeF> ideal;
    QList<qreal> least;
    ideal.reserve(m_items.size());
    least.reserve(m_items.size());
    for (const QLayoutItem *item : m_items) {
        // Hidden items are skipped, so the list lines up with the non-empty items only, which
        // setGeometry relies on.
        if (item->isEmpty())
            continue;
        ideal.append(QSizeF(item->sizeHint()));
        least.append(item->minimumSize().width());
    }
    return flow::fit(ideal, least, width);
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qreal inner = qreal(width - m.left() - m.right());
    // E.g. width 200 with no margins, items 120 and 100 wide and 20 high, spacing 6: the second
    // one wraps, giving 20 + 6 + 20 = 46.
    const QSizeF size = flow::measure(itemSizes(inner), m_spacing, inner);
    return int(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = flow::measure(itemSizes(std::nullopt), m_spacing, std::nullopt);
    // With no width bound every item stays on one row, so the hint is the single-row width and the
    // tallest item's height.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item's minimum: each item fits a row of its own at that
    // width, items that can be narrowed narrowed.
    QSize least;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            least = least.expandedTo(QSize(item->minimumSize().width(), item->sizeHint().height()));
    return least.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRectF inner = QRectF(rect.marginsRemoved(contentsMargins()));
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    // Sizes and corners are computed for the same shown list, so index i refers to the same item
    // in all three lists.
    const QList<QSizeF> sizes = itemSizes(inner.width());
    const QList<QPointF> corners = flow::place(sizes, m_spacing, inner);
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(QRect(corners[i].toPoint(), sizes[i].toSize()));
}

} // namespace harklog
