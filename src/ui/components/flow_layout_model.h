#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The arithmetic of a layout that wraps its children into rows (tag rows).
// Children keep their ideal size and never split; one wider than the row
// stands alone on its row, narrowed to the row's width where it can be.
namespace harklog::flow {

// The sizes the children take in `width` (unbounded when absent): each at
// its ideal size, but never wider than the row unless its minimum is.
QList<QSizeF> fit(const QList<QSizeF> &ideal, const QList<qreal> &minimumWidths, std::optional<qreal> width);

// The size the children need in `width` (unbounded when absent).
QSizeF measure(const QList<QSizeF> &sizes, qreal spacing, std::optional<qreal> width);

// The top-left corner of each child inside `bounds`.
QList<QPointF> place(const QList<QSizeF> &sizes, qreal spacing, const QRectF &bounds);

} // namespace harklog::flow
