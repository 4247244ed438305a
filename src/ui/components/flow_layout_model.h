#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The arithmetic of a layout that wraps its children into rows (tag rows).
// Children keep their ideal size; a child never shrinks or splits, and one
// wider than the row stands alone on its row.
namespace harklog::flow {

// The size the children need in `width` (unbounded when absent).
QSizeF measure(const QList<QSizeF> &sizes, qreal spacing, std::optional<qreal> width);

// The top-left corner of each child inside `bounds`.
QList<QPointF> place(const QList<QSizeF> &sizes, qreal spacing, const QRectF &bounds);

} // namespace harklog::flow
