#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace harklog {

// A read-only, selectable view of text the program did not write itself
// (transcripts, summaries, answers), shown as a column of rows. However long
// the text, only the rows in sight are laid out: the others stand in with a
// height estimated from their characters, made exact once they are shown.
// Each row has at most one selectable text; a selection runs from a place in
// one row's text to a place in another's and copies as those texts, one a
// line. Anchors (times, links) are pressed with the mouse or reached with
// Tab and pressed with Return. Nothing is loaded from an address in the
// text, and a tool tip is always plain text.
class ReadingView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReadingView(QWidget *parent = nullptr);
    ~ReadingView() override;

    // With `fit`, the view is as tall as its text and never scrolls (for
    // views inside a scrolled page); otherwise it scrolls itself.
    void setFitToText(bool fit);
    bool fitsToText() const { return m_fit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool hasSelection() const;
    QString selectedText() const;
    void selectAll();
    // Selects from a place in one row's text to a place in another's.
    void select(int fromRow, int fromOffset, int toRow, int toOffset);
    void clearSelection();
    // The selection to the clipboard (nothing happens without one).
    void copy() const;

    // Where things are shown, in viewport coordinates (rows are laid out on
    // the way): a row, a place in a row's text, a row's anchor.
    QRect rowRect(int row);
    QRect cursorRect(int row, int offset);
    QRect anchorRect(int row, int anchor = 0);
    // Scrolls this view, or the page it sits in, until the row is in sight.
    void ensureRowVisible(int row);
    qint64 contentHeight();
    int rowCount() const { return m_count; }

    // The rows in sight as a reader would say them: each row's parts (a
    // speaker, a time, a marker, the text) joined, one row a line. What a
    // screen reader reads.
    QString visibleText();

    // The anchor Tab has reached, if any: its row and its index in the row.
    std::optional<std::pair<int, int>> focusedAnchor() const { return m_focusAnchor; }

protected:
    // The height of one laid-out line of text in `font`, Japanese and Latin alike.
    static qreal lineHeight(const QFont &font);

    struct Anchor {
        int piece = 0;
        int from = 0;
        int length = 0;
        QString target;
        QString toolTip; // shown as plain text
    };
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        QPointF at;
    };
    // One row laid out at one width, in its own coordinates.
    struct Row {
        std::vector<Piece> pieces;
        int textPiece = -1; // the piece holding the row's selectable text
        QList<Anchor> anchors;
        int height = 0; // with the space below it
        std::function<void(QPainter &)> decorate;
    };

    virtual int countRows() const = 0;
    // A cheap guess of a row's height at a width; called for every row.
    virtual int estimatedHeight(int row, int width) const = 0;
    virtual std::unique_ptr<Row> layoutRow(int row, int width) const = 0;
    // The row's selectable text exactly as its text piece shows it.
    virtual QString rowText(int row) const = 0;
    virtual bool rowMayHaveAnchors(int row) const = 0;
    // A row that goes on with the text of the row before it (a piece of a
    // very long line): copied without a line break between them.
    virtual bool rowContinues(int row) const
    {
        Q_UNUSED(row);
        return false;
    }
    virtual void anchorActivated(int row, const Anchor &anchor) = 0;
    // The palette or font changed: refresh what rows are built from.
    virtual void appearanceChanged() {}

    // The rows are new: forgets layouts, heights, the selection and the
    // place scrolled to.
    void rowsChanged();

    // Lays out `text` as one piece at `at`, `width` wide, with `spacing`
    // pixels between its lines; returns the piece's height.
    static qreal layoutText(Piece &piece, const QString &text, const QFont &font, const QList<QTextLayout::FormatRange> &formats,
                            QPointF at, qreal width, qreal spacing);

    // A very long text cut into pieces of at most `limit` characters, at a
    // blank or a punctuation mark near the end of each where there is one:
    // (start, length) of each piece. One piece for a short text.
    static std::vector<std::pair<int, int>> splitLong(QStringView text, int limit = pieceLimit);
    static constexpr int pieceLimit = 4000;

    // A character-based guess of how wide a text is in a font, for estimates.
    class WidthGuess {
    public:
        explicit WidthGuess(const QFont &font);
        qreal width(QStringView text) const;
        qreal lineHeight() const { return m_line; }
        // Lines needed for a text of natural width `natural` in `width`.
        static int lines(qreal natural, qreal width);

    private:
        qreal m_ascii[128];
        qreal m_wide;
        qreal m_other;
        qreal m_line;
    };

    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Place {
        int row = 0;
        int offset = 0;
        auto operator<=>(const Place &) const = default;
    };
    struct Hit {
        int row = -1;
        Place place;
        int anchor = -1; // index in the row's anchors, or -1
        bool onText = false; // over the row's selectable text
    };

    std::shared_ptr<Row> row(int index);
    void estimateAll();
    void settle() const;
    qint64 top(int index) const;
    int rowAtY(qint64 y) const;
    qint64 offset() const;
    QRect visibleArea() const;
    void layOutVisible(qint64 from, qint64 to);
    void geometryChanged();
    void applyGeometry();
    void relayoutIfCut();
    Hit hitTest(QPoint at);
    QList<QRectF> anchorRects(const Row &row, const Anchor &anchor) const;
    bool moveAnchorFocus(bool forward);
    Place moved(Place from, int key);
    void activate(int row, int anchor);
    void selectionToX11() const;
    void followPage();
    QScrollArea *page() const;
    void scrollToEdge(bool end);

    bool m_fit = false;
    int m_count = 0;
    int m_width = -1;
    std::vector<int> m_heights;
    mutable std::vector<qint64> m_tops; // m_tops[i] is row i's top; one more for the end
    mutable int m_dirtyFrom = 0;
    QHash<int, std::shared_ptr<Row>> m_cache;
    bool m_geometryQueued = false;
    QSize m_relayoutAskedFor; // the width and height a relayout was last asked for
    QPointer<QScrollBar> m_pageBar; // the scrolled page's, while rows are mapped onto fewer pixels

    std::optional<Place> m_anchorPlace; // where the selection started
    Place m_cursor;
    std::optional<std::pair<int, int>> m_pressedAnchor;
    std::optional<std::pair<int, int>> m_focusAnchor;
    QPoint m_pressAt;
    bool m_dragging = false;
};

} // namespace harklog
