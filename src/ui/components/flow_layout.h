#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace harklog {

// Lays its items out in rows, wrapping when the next one does not fit; items
// keep their size hints, but one wider than the row is narrowed to the row
// (down to its minimum size), so the row never asks for more width than its
// widest item's minimum. Height-for-width, so a parent gives it the height
// the rows need at its width.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int spacing() const override;
    void setSpacing(int spacing) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The shown items' sizes in `width` (unbounded when absent).
    QList<QSizeF> itemSizes(std::optional<qreal> width) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace harklog
