#pragma once

#include <QLabel>

class QTextLayout;

namespace harklog {

// A plain-text label that wraps at word boundaries and, where a run has no
// break opportunity (a path, an address, a long error code), anywhere. So it
// never asks for more width than a few characters, whatever it shows.
// Optionally selectable by mouse, with Ctrl+C and a "コピー" context menu.
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(QWidget *parent = nullptr);
    explicit WrapLabel(const QString &text, QWidget *parent = nullptr);

    void setSelectable(bool selectable);
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text laid out in `width` (unbounded when negative); returns its height.
    qreal layOut(QTextLayout &layout, qreal width) const;
    QString laidText() const;
    int cursorAt(const QPoint &pos) const;
    void copySelection() const;

    bool m_selectable = false;
    int m_anchor = -1;
    int m_cursor = -1;
    mutable QString m_cachedFor;
    mutable QHash<int, int> m_heights;
};

} // namespace harklog
