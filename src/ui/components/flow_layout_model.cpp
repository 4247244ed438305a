/*
 * Pure geometry for wrapping rows: fit caps widths, measure runs the wrapping to get the total
 * size, and place applies the same wrapping rule to get positions, so size and placement agree.
 */
#include "flow_layout_model.h"

#include <algorithm>
#include <limits>

namespace harklog::flow {

QList<QSizeF> fit(const QList<QSizeF> &ideal, const QList<qreal> &minimumWidths, std::optional<qreal> width)
{
    QList<QSizeF> sizes = ideal;
    if (!width)
        return sizes;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qreal least = i < minimumWidths.size() ? minimumWidths.at(i) : sizes.at(i).width();
        // Narrowed to the row width but never below the minimum: ideal 300, minimum 80, width 200
        // gives 200; with minimum 250 it gives 250.
        sizes[i].setWidth(std::min(sizes.at(i).width(), std::max(least, *width)));
    }
    return sizes;
}

QSizeF measure(const QList<QSizeF> &sizes, qreal spacing, std::optional<qreal> width)
{
    if (sizes.isEmpty())
        return {0, 0};
    const qreal available = width.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF &s : sizes) {
        // The x > 0 test keeps an oversized first item on the current row instead of wrapping
        // before it and leaving an empty row.
        if (x > 0 && x + s.width() > available) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        widest = std::max(widest, x + s.width());
        rowHeight = std::max(rowHeight, s.height());
        // Spacing is added after each item, which is why the widest edge is taken before this
        // step.
        x += s.width() + spacing;
    }
    // Clamped to the available width; with no width given, this is the single-row width.
    return {std::min(available, widest), y + rowHeight};
}

QList<QPointF> place(const QList<QSizeF> &sizes, qreal spacing, const QRectF &bounds)
{
    QList<QPointF> corners;
    corners.reserve(sizes.size());
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF &s : sizes) {
        if (x > bounds.left() && x + s.width() > bounds.right()) {
            y += rowHeight + spacing;
            x = bounds.left();
            rowHeight = 0;
        }
        corners.append({x, y});
        rowHeight = std::max(rowHeight, s.height());
        x += s.width() + spacing;
    }
    return corners;
}

} // namespace harklog::flow
