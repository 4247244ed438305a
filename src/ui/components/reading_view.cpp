/*
 * Draws a long, read-only, wrapped text as rows that are counted by countRows and laid out by
 * layoutRow only when they come into sight. Each row starts with a height estimate, which is
 * replaced by its real height once it is laid out. Row tops are prefix sums that settle recomputes
 * lazily from the first changed row, and laid-out rows are kept in a bounded cache. The view
 * either scrolls by itself, or "fits" its text and lets an enclosing QScrollArea page do the
 * scrolling; in fit mode, beyond maxFitHeight, the view's pixels are mapped onto more rows. The
 * view also handles mouse and keyboard selection, link-like anchors that can be focused with Tab
 * and activated, and an accessible interface over the rows in sight.
 */
#include "reading_view.h"

#include "components_strings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace harklog {

namespace {

// A widget can be at most this tall; a longer text maps the page's pixels
// onto its own rows (see offset()).
constexpr qint64 maxFitHeight = 16'000'000;
// Rows kept laid out; far more than a screen holds.
constexpr int cacheLimit = 3000;

// True for a UTF-16 code unit that falls in any of the listed ranges; WidthGuess charges such
// units the wide advance.
bool wide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// Control characters (a CR left by a CRLF file) take no room; the text keeps
// its length so places in it stay where they are.
QString shownText(const QString &text)
{
    // The text is copied only when a control character other than tab is found. Each such
    // character becomes a zero-width space, one unit for one, so offsets into the shown text match
    // offsets into rowText.
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\t') {
            QString out = text;
            for (QChar &d : out)
                if (d.unicode() < 0x20 && d != u'\t')
                    d = QChar(0x200B);
            return out;
        }
    return text;
}

// What assistive technology sees of a reading view: a read-only document
// whose text is the rows in sight (the whole text may be tens of megabytes).
class ReadingAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadingAccessible(ReadingView *view) : QAccessibleWidget(view, QAccessible::Document) {}

    // The text interface is served by this same object, so assistive tools can read text ranges
    // from it.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface, over the text in sight.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    // No selection or cursor is reported, and every setter is ignored, so tools can only read.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = shown();
        // A negative end means "to the end". For example, with 10 characters: (-3, -1) gives the
        // whole text, and (4, 2) raises end to 4, giving an empty string.
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end < 0 ? int(all.size()) : end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // Each call lays out and joins the rows in sight again, so characterCount and text() each pay
    // for that.
    QString shown() const { return static_cast<ReadingView *>(widget())->visibleText(); }
};

// Any other object gets nullptr, which leaves it to the other factories.
QAccessibleInterface *readingAccessible(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<ReadingView *>(object))
        return new ReadingAccessible(view);
    return nullptr;
}

} // namespace

// Measures the font once, so that height estimates need no text layout per row.
ReadingView::WidthGuess::WidthGuess(const QFont &font)
{
    const QFontMetricsF fm(font);
    for (int c = 0; c < 128; ++c)
        m_ascii[c] = c >= 0x20 && c < 0x7F ? fm.horizontalAdvance(QChar(c)) : 0;
    // A tab is taken as four spaces. Control characters below space get zero width, matching
    // shownText's zero-width replacement.
    m_ascii[int('\t')] = m_ascii[int(' ')] * 4;
    m_wide = fm.horizontalAdvance(QChar(0x3042));
    m_other = fm.averageCharWidth();
    // The line height is taken from a sample mixing a wide and a Latin character, so it covers the
    // taller of the two.
    QTextLayout sample(QStringLiteral("あA"), font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLineWidth(1000);
    sample.endLayout();
    m_line = line.height();
}

// Sums a guessed advance per code unit. A surrogate pair is charged once, as wide: the high half
// counts and the low half is skipped.
qreal ReadingView::WidthGuess::width(QStringView text) const
{
    qreal w = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 128)
            w += m_ascii[c];
        else if (wide(c) || QChar::isHighSurrogate(c))
            w += m_wide;
        else if (!QChar::isLowSurrogate(c))
            w += m_other;
    }
    return w;
}

// Gives at least one line. For example, a natural width of 250 in a width of 100 gives 3 lines; a
// width below 1 gives 1.
int ReadingView::WidthGuess::lines(qreal natural, qreal width)
{
    if (width < 1)
        return 1;
    return std::max(1, int(std::ceil(natural / width)));
}

// Splits text into (start, length) pieces of at most limit units. The remainder is always the last
// piece, so empty text gives a single (0, 0).
std::vector<std::pair<int, int>> ReadingView::splitLong(QStringView text, int limit)
{
    std::vector<std::pair<int, int>> out;
    const int size = int(text.size());
    int from = 0;
    while (size - from > limit) {
        int cut = from + limit;
        // Laying out one line of a million characters would stall the
        // window; a piece ends where a line may break anyway, if it can.
        for (int at = cut; at > from + limit * 9 / 10; --at) {
            // Only the last tenth is searched. With limit 100 and from 0, characters 99 down to 90
            // are checked, and the cut falls just after the first space or punctuation mark found.
            const QChar c = text.at(at - 1);
            if (c.isSpace() || c == u'、' || c == u'。' || c == u',' || c == u'.') {
                cut = at;
                break;
            }
        }
        // A cut between the halves of a surrogate pair moves back one, so the pair starts the next
        // piece.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        out.emplace_back(from, cut - from);
        from = cut;
    }
    out.emplace_back(from, size - from);
    return out;
}

ReadingView::ReadingView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    // Text always wraps to the width, so there is never anything to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Tracking lets mouseMoveEvent change the pointer shape over anchors and text without a button
    // held.
    viewport()->setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The static local runs the installation once per process, when the first view is built.
    static const bool accessible = [] {
        QAccessible::installFactory(readingAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
}

ReadingView::~ReadingView() = default;

// Rows flagged by rowContinues join the previous row without a newline. A row's non-empty pieces
// are joined with a space.
QString ReadingView::visibleText()
{
    const QRect seen = visibleArea();
    if (seen.isEmpty() || m_count == 0)
        return {};
    const qint64 off = offset();
    const qint64 from = seen.top() + off;
    const qint64 to = seen.bottom() + 1 + off;
    layOutVisible(from, to);
    QString out;
    for (int i = rowAtY(from); i < m_count && top(i) < to; ++i) {
        const auto laid = row(i);
        if (!out.isEmpty())
            out += rowContinues(i) ? QString() : QStringLiteral("\n");
        QStringList parts;
        for (const Piece &piece : laid->pieces)
            if (piece.layout && !piece.layout->text().isEmpty())
                parts << piece.layout->text();
        out += parts.join(u' ');
    }
    return out;
}

// A fitted view has no scroll bar of its own and a fixed height equal to its text. Leaving fit
// mode lifts the height limits that setFixedHeight imposed.
void ReadingView::setFitToText(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (!fit) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    applyGeometry();
}

// Must be called whenever the row source changes. Cached layouts, the selection, the pressed
// anchor and the anchor focus all refer to old row numbers, so they are dropped.
void ReadingView::rowsChanged()
{
    m_count = countRows();
    m_cache.clear();
    m_pressedAnchor.reset();
    m_focusAnchor.reset();
    m_anchorPlace.reset();
    m_cursor = {};
    m_width = -1;
    estimateAll();
    applyGeometry();
    if (!m_fit)
        verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Every row gets a fresh estimate for the current width. A zero dirty index makes the next settle
// recompute every top. m_tops holds count + 1 entries, the last being the total height.
void ReadingView::estimateAll()
{
    const int width = viewport()->width();
    m_width = width;
    m_cache.clear();
    m_heights.assign(size_t(m_count), 0);
    for (int i = 0; i < m_count; ++i)
        m_heights[size_t(i)] = estimatedHeight(i, width);
    m_tops.assign(size_t(m_count) + 1, 0);
    m_dirtyFrom = 0;
}

// Prefix sums from the first changed row: heights 10, 20, 30 give tops 0, 10, 30, 60. Although the
// method is const, it writes the cached tops.
void ReadingView::settle() const
{
    for (int i = m_dirtyFrom; i < m_count; ++i)
        m_tops[size_t(i) + 1] = m_tops[size_t(i)] + m_heights[size_t(i)];
    m_dirtyFrom = m_count;
}

qint64 ReadingView::top(int index) const
{
    settle();
    // The index is clamped to 0..count, so top(count) is the total height.
    return m_tops[size_t(std::clamp(index, 0, m_count))];
}

qint64 ReadingView::contentHeight()
{
    settle();
    return m_count == 0 ? 0 : m_tops[size_t(m_count)];
}

int ReadingView::rowAtY(qint64 y) const
{
    settle();
    if (m_count == 0)
        return 0;
    // Finds the first top above y and steps back one row. With tops 0, 10, 30, 60: y = 10 gives
    // row 1, y = -5 gives row 0, and y = 100 gives the last row, 2.
    const auto end = m_tops.begin() + m_count;
    const auto it = std::upper_bound(m_tops.begin(), end, y);
    return std::clamp(int(it - m_tops.begin()) - 1, 0, m_count - 1);
}

std::shared_ptr<ReadingView::Row> ReadingView::row(int index)
{
    // A width change makes every estimate and cached layout stale, so they are redone before the
    // lookup.
    if (viewport()->width() != m_width)
        estimateAll();
    if (const auto found = m_cache.constFind(index); found != m_cache.constEnd())
        return *found;
    std::shared_ptr<Row> laid(layoutRow(index, m_width));
    // When the real height differs from the estimate, the tops below this row go dirty and one
    // geometry update is queued.
    if (m_heights[size_t(index)] != laid->height) {
        m_heights[size_t(index)] = laid->height;
        m_dirtyFrom = std::min(m_dirtyFrom, index);
        geometryChanged();
    }
    // A full cache is emptied at once. Rows that callers still hold stay alive through their
    // shared pointers.
    if (m_cache.size() >= cacheLimit)
        m_cache.clear();
    m_cache.insert(index, laid);
    return laid;
}

QRect ReadingView::visibleArea() const
{
    // In fit mode, only the part not clipped by ancestors counts, so a long page lays out just the
    // rows on screen.
    if (!m_fit)
        return viewport()->rect();
    return viewport()->visibleRegion().boundingRect();
}

qint64 ReadingView::offset() const
{
    if (!m_fit)
        return verticalScrollBar()->value();
    settle();
    const qint64 total = m_count == 0 ? 0 : m_tops[size_t(m_count)];
    if (total <= maxFitHeight)
        return 0;
    // Taller than a widget may be: the part in sight moves through the rows
    // faster than the page scrolls, reaching the last row at the page's end.
    const QRect seen = visibleArea();
    // The distance the page can move this view. Worked example: with total 20,000,000, height
    // 16,000,000, 800 pixels in sight at top 1000, rows = 19,999,200 and shown = 15,999,200,
    // giving an offset of 1250 - 1000 = 250. At the page's end, the last pixel in sight is the
    // last row pixel.
    const qint64 shown = height() - seen.height();
    if (seen.isEmpty() || shown <= 0)
        return 0;
    const qint64 rows = total - seen.height();
    return qint64(double(seen.top()) * double(rows) / double(shown)) - seen.top();
}

void ReadingView::layOutVisible(qint64 from, qint64 to)
{
    if (m_count == 0)
        return;
    if (viewport()->width() != m_width)
        estimateAll();
    // Each row is laid out in turn, advancing by its real height, until the rows cover the range.
    int i = rowAtY(from);
    qint64 y = top(i);
    while (i < m_count && y < to) {
        y += row(i)->height;
        ++i;
    }
    // Row layouts may have lowered the dirty index, so the tops are brought up to date before
    // callers read them.
    settle();
}

void ReadingView::geometryChanged()
{
    // Many rows changing height during one paint queue a single applyGeometry. The flag is cleared
    // before the call, so that call may queue another.
    if (m_geometryQueued)
        return;
    m_geometryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_geometryQueued = false;
            applyGeometry();
        },
        Qt::QueuedConnection);
}

void ReadingView::applyGeometry()
{
    // The rows in sight are laid out first, so the first painting already
    // has the right height (and scroll range) for them.
    if (const QRect seen = visibleArea(); !seen.isEmpty() && m_count > 0 && viewport()->width() == m_width) {
        const qint64 off = offset();
        layOutVisible(seen.top() + off, seen.bottom() + 1 + off);
    }
    const qint64 total = contentHeight();
    if (m_fit) {
        verticalScrollBar()->setRange(0, 0); // a wheel turned over the view scrolls the page
        // The height is capped at maxFitHeight; beyond the cap, offset() maps the rows onto it.
        const int height = int(std::min(total, maxFitHeight)) + frameWidth() * 2;
        // Setting an unchanged height would trigger layout again, so it is set only when it
        // differs.
        if (height != this->height() || minimumHeight() != height)
            setFixedHeight(height);
        updateGeometry();
        if (total > maxFitHeight) {
            followPage();
            viewport()->update();
        }
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    // For example, a total of 5000 in an 800-pixel viewport gives a range of 0 to 4200. Totals
    // beyond an int are capped.
    bar->setRange(0, int(std::clamp<qint64>(total - page, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(page);
    bar->setSingleStep(20);
}

QSize ReadingView::sizeHint() const
{
    // Never wider than what the view is given: text wraps to the width.
    if (!m_fit)
        return QSize(256, 192);
    // In fit mode, the hint follows the fixed height set by applyGeometry.
    return QSize(256, height());
}

QSize ReadingView::minimumSizeHint() const
{
    return m_fit ? QSize(50, height()) : QSize(50, 50);
}

void ReadingView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only a new width changes line wrapping, so only then are heights estimated again.
    if (viewport()->width() != m_width) {
        estimateAll();
        viewport()->update();
    }
    applyGeometry();
    // A new width gives the fitted text a new height, set here while this
    // view is still handling its resize: the scroll area lays out its
    // viewport only once per resize, so the viewport keeps the old height
    // and cuts the text's end off. Look again once the resize is done; once
    // per width and height, so that no two passes can keep each other going.
    if (m_fit && event->size().width() != event->oldSize().width()) {
        const QSize wanted(width(), minimumHeight());
        if (wanted != m_relayoutAskedFor) {
            m_relayoutAskedFor = wanted;
            QTimer::singleShot(0, this, &ReadingView::relayoutIfCut);
        }
    }
}

void ReadingView::relayoutIfCut()
{
    // A viewport that already fills the contents rect shows the whole text, so there is nothing to
    // do.
    if (!m_fit || viewport()->geometry() == contentsRect())
        return;
    // The same size again: the scroll area places its viewport anew, and
    // the width is unchanged, so nothing is asked for again.
    QResizeEvent again(size(), size());
    QCoreApplication::sendEvent(this, &again);
}

void ReadingView::followPage()
{
    // The page scrolls by moving its content, which moves this view's
    // pixels along without telling it: when rows are mapped onto fewer
    // pixels, every step of the page shows other rows, so paint anew.
    QScrollArea *area = page();
    // The view hooks into only one page bar at a time. A different bar replaces the old
    // connection, and the same bar is not connected twice.
    if (!area || area->verticalScrollBar() == m_pageBar)
        return;
    if (m_pageBar)
        disconnect(m_pageBar, nullptr, this, nullptr);
    m_pageBar = area->verticalScrollBar();
    connect(m_pageBar, &QScrollBar::valueChanged, this, [this] {
        if (m_fit && contentHeight() > maxFitHeight)
            viewport()->update();
    });
}

QScrollArea *ReadingView::page() const
{
    // Gives the nearest ancestor QScrollArea whose content widget contains this view.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(this))
            return area;
    return nullptr;
}

void ReadingView::scrollToEdge(bool end)
{
    // A view that fits its text leaves the scrolling to its page.
    QScrollArea *area = m_fit ? page() : nullptr;
    QScrollBar *bar = m_fit ? (area ? area->verticalScrollBar() : nullptr) : verticalScrollBar();
    if (!bar)
        return;
    // Three tries: before, after the rows there are laid out, and once queued, when the page has
    // taken the new height and maximum.
    const auto go = [bar, end] { bar->setValue(end ? bar->maximum() : bar->minimum()); };
    go();
    // The rows laid out there may change the height, and so the end: go
    // again once the page has taken the new height.
    applyGeometry();
    go();
    QTimer::singleShot(0, bar, go);
}

void ReadingView::moveEvent(QMoveEvent *event)
{
    QAbstractScrollArea::moveEvent(event);
    // When rows are mapped onto fewer pixels, a scrolled page cannot reuse
    // what it painted before.
    if (m_fit && contentHeight() > maxFitHeight)
        viewport()->update();
}

void ReadingView::scrollContentsBy(int, int)
{
    // Rows are painted at their top minus the scroll value, so any scroll repaints the whole
    // viewport. There is no sideways scroll, so dx is ignored.
    viewport()->update();
}

void ReadingView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new palette or style can change fonts and colours, so cached layouts are dropped after
    // appearanceChanged.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        appearanceChanged();
        m_cache.clear();
        viewport()->update();
    }
}

bool ReadingView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitTest(help->pos());
        if (hit.anchor >= 0) {
            const auto laid = row(hit.row);
            const Anchor &a = laid->anchors[hit.anchor];
            if (!a.toolTip.isEmpty()) {
                // Data never becomes markup: no picture, file or entity in it is read.
                QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(a.toolTip, Qt::WhiteSpaceNormal),
                                   viewport());
                return true;
            }
        }
        // Returning true after hiding keeps the base class from showing a tooltip of its own off
        // an anchor.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ReadingView::paintEvent(QPaintEvent *event)
{
    if (m_count == 0)
        return;
    const QRect area = event->rect();
    const qint64 off = offset();
    const qint64 from = area.top() + off;
    const qint64 to = area.bottom() + 1 + off;
    layOutVisible(from, to);

    QPainter painter(viewport());
    const QPalette pal = palette();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Active, QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::Active, QPalette::HighlightedText));
    const bool selection = hasSelection();
    // The ends are ordered by Place comparison, so a selection made upwards paints the same as one
    // made downwards.
    const Place first = selection ? std::min(*m_anchorPlace, m_cursor) : Place{};
    const Place last = selection ? std::max(*m_anchorPlace, m_cursor) : Place{};

    for (int i = rowAtY(from); i < m_count && top(i) < to; ++i) {
        const auto laid = row(i);
        painter.save();
        painter.translate(0, double(top(i) - off));
        if (laid->decorate)
            laid->decorate(painter);
        for (int p = 0; p < int(laid->pieces.size()); ++p) {
            const Piece &piece = laid->pieces[size_t(p)];
            QList<QTextLayout::FormatRange> marks;
            // Only the row's text piece is highlighted. For a selection from (2, 5) to (4, 3): row
            // 2 from offset 5 to its end, all of row 3, and row 4 from 0 to 3.
            if (selection && p == laid->textPiece && i >= first.row && i <= last.row) {
                const int length = int(piece.layout->text().size());
                const int start = i == first.row ? first.offset : 0;
                const int end = i == last.row ? last.offset : length;
                if (end > start)
                    marks.append({start, end - start, selected});
            }
            piece.layout->draw(&painter, piece.at, marks);
        }
        // The ring is drawn only while focused. The bound check skips an anchor index that a
        // relaid row no longer has.
        if (m_focusAnchor && m_focusAnchor->first == i && hasFocus() && m_focusAnchor->second < laid->anchors.size()) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 1));
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing);
            for (const QRectF &r : anchorRects(*laid, laid->anchors[m_focusAnchor->second]))
                painter.drawRoundedRect(r.adjusted(-2, -1, 2, 1), 3, 3);
        }
        painter.restore();
    }
    // The rows just laid out may have changed the page's height: the place
    // of every row above them stays.
}

// Gives one rectangle per visual line that the anchor spans, in row coordinates. An anchor from 8
// with length 10, on lines covering 0–12 and 12–30, gives x-spans 8–12 and 12–18. Ordering the two
// x values by min and max handles right-to-left text.
QList<QRectF> ReadingView::anchorRects(const Row &laid, const Anchor &anchor) const
{
    QList<QRectF> rects;
    if (anchor.piece < 0 || anchor.piece >= int(laid.pieces.size()))
        return rects;
    const Piece &piece = laid.pieces[size_t(anchor.piece)];
    const int end = anchor.from + anchor.length;
    for (int l = 0; l < piece.layout->lineCount(); ++l) {
        const QTextLine line = piece.layout->lineAt(l);
        const int lineEnd = line.textStart() + line.textLength();
        if (lineEnd <= anchor.from || line.textStart() >= end)
            continue;
        const qreal x1 = line.cursorToX(std::max(anchor.from, line.textStart()));
        const qreal x2 = line.cursorToX(std::min(end, lineEnd));
        rects.append(QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()))
                         .translated(piece.at));
    }
    return rects;
}

ReadingView::Hit ReadingView::hitTest(QPoint at)
{
    Hit hit;
    if (m_count == 0)
        return hit;
    const qint64 y = at.y() + offset();
    hit.row = rowAtY(y);
    const auto laid = row(hit.row);
    const QPointF local(at.x(), double(y - top(hit.row)));
    // Anchor rectangles are padded by 2 pixels. When padded rectangles overlap, the last matching
    // anchor wins.
    for (int a = 0; a < laid->anchors.size(); ++a)
        for (const QRectF &r : anchorRects(*laid, laid->anchors[a]))
            if (r.adjusted(-2, -2, 2, 2).contains(local))
                hit.anchor = a;
    hit.place = {hit.row, 0};
    if (laid->textPiece < 0)
        return hit;
    const Piece &piece = laid->pieces[size_t(laid->textPiece)];
    const QPointF inside = local - piece.at;
    hit.onText = piece.layout->boundingRect().contains(inside);
    // A point above the text piece places the cursor at offset 0; a point below its last line
    // places it at the text's end.
    if (inside.y() < 0)
        return hit;
    const int lines = piece.layout->lineCount();
    for (int l = 0; l < lines; ++l) {
        const QTextLine line = piece.layout->lineAt(l);
        const bool lastLine = l + 1 == lines;
        // The gap under a line belongs to it.
        const qreal bottom = lastLine ? line.y() + line.height() : piece.layout->lineAt(l + 1).y();
        if (inside.y() < bottom) {
            hit.place.offset = line.xToCursor(inside.x());
            return hit;
        }
    }
    hit.place.offset = int(piece.layout->text().size());
    return hit;
}

bool ReadingView::hasSelection() const
{
    // A click sets both ends to the same place, so it makes no selection.
    return m_anchorPlace && *m_anchorPlace != m_cursor;
}

QString ReadingView::selectedText() const
{
    if (!hasSelection())
        return {};
    const Place first = std::min(*m_anchorPlace, m_cursor);
    const Place last = std::max(*m_anchorPlace, m_cursor);
    QString out;
    for (int i = first.row; i <= last.row; ++i) {
        const QString text = rowText(i);
        const int start = i == first.row ? first.offset : 0;
        const int end = i == last.row ? last.offset : int(text.size());
        // Rows flagged by rowContinues join without a newline, as in visibleText.
        if (i > first.row && !rowContinues(i))
            out += u'\n';
        // Offsets come from the laid-out text but index rowText. They agree because shownText
        // keeps the length.
        out += QStringView(text).mid(start, std::max(0, end - start));
    }
    return out;
}

void ReadingView::selectAll()
{
    if (m_count == 0)
        return;
    m_anchorPlace = Place{0, 0};
    m_cursor = {m_count - 1, int(rowText(m_count - 1).size())};
    viewport()->update();
    selectionToX11();
}

void ReadingView::select(int fromRow, int fromOffset, int toRow, int toOffset)
{
    if (m_count == 0)
        return;
    // Rows are clamped to the row range and offsets to the row's text length.
    auto place = [this](int row, int offset) {
        row = std::clamp(row, 0, m_count - 1);
        return Place{row, std::clamp(offset, 0, int(rowText(row).size()))};
    };
    m_anchorPlace = place(fromRow, fromOffset);
    m_cursor = place(toRow, toOffset);
    viewport()->update();
}

void ReadingView::clearSelection()
{
    m_anchorPlace.reset();
    m_cursor = {};
    viewport()->update();
}

void ReadingView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ReadingView::selectionToX11() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only on platforms whose clipboard has a selection mode.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

QRect ReadingView::rowRect(int index)
{
    if (index < 0 || index >= m_count)
        return {};
    const int height = row(index)->height;
    // In viewport coordinates: the row's top minus the current offset.
    return QRect(0, int(top(index) - offset()), viewport()->width(), height);
}

QRect ReadingView::cursorRect(int index, int place)
{
    if (index < 0 || index >= m_count)
        return {};
    const auto laid = row(index);
    // Without a text piece, or when the offset is on no line, the whole row's rectangle stands in
    // for the caret.
    if (laid->textPiece < 0)
        return rowRect(index);
    const Piece &piece = laid->pieces[size_t(laid->textPiece)];
    const QTextLine line = piece.layout->lineForTextPosition(place);
    if (!line.isValid())
        return rowRect(index);
    const qreal x = line.cursorToX(place) + piece.at.x();
    const qreal y = double(top(index) - offset()) + piece.at.y() + line.y();
    return QRectF(x, y, 1, line.height()).toAlignedRect();
}

QRect ReadingView::anchorRect(int index, int anchor)
{
    if (index < 0 || index >= m_count)
        return {};
    const auto laid = row(index);
    if (anchor < 0 || anchor >= laid->anchors.size())
        return {};
    const QList<QRectF> rects = anchorRects(*laid, laid->anchors[anchor]);
    if (rects.isEmpty())
        return {};
    // Only the anchor's first line is used.
    return rects.first().translated(0, double(top(index) - offset())).toAlignedRect();
}

void ReadingView::ensureRowVisible(int index)
{
    if (index < 0 || index >= m_count)
        return;
    const int height = row(index)->height;
    const qint64 rowTop = top(index);
    if (!m_fit) {
        QScrollBar *bar = verticalScrollBar();
        // Scrolls as little as possible. For example, with value 100, a 400-pixel viewport and a
        // row at 600 of height 50: 650 > 500, so the value becomes 250.
        if (rowTop < bar->value())
            bar->setValue(int(rowTop));
        else if (rowTop + height > bar->value() + viewport()->height())
            bar->setValue(int(std::max<qint64>(0, rowTop + height - viewport()->height())));
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(this)) {
            // The height must be current before the row's centre is mapped into the page, which is
            // asked to show it with height/2 + 20 pixels around it.
            applyGeometry();
            const QPoint centre = mapTo(area->widget(), QPoint(0, int(rowTop - offset()) + height / 2));
            area->ensureVisible(centre.x(), centre.y(), 0, height / 2 + 20);
            return;
        }
}

void ReadingView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.row < 0)
        return;
    m_pressAt = event->position().toPoint();
    m_pressedAnchor.reset();
    if (hit.anchor >= 0)
        m_pressedAnchor = std::make_pair(hit.row, hit.anchor);
    // Shift extends an existing selection; otherwise a press collapses both ends to the hit place.
    if ((event->modifiers() & Qt::ShiftModifier) && m_anchorPlace)
        m_cursor = hit.place;
    else {
        m_anchorPlace = hit.place;
        m_cursor = hit.place;
    }
    m_dragging = true;
    viewport()->update();
}

void ReadingView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        // Moving past the drag distance cancels the anchor click, so a drag that starts on a link
        // selects text instead.
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
            m_pressedAnchor.reset();
        if (!m_fit) {
            QScrollBar *bar = verticalScrollBar();
            // The scroll distance equals how far the pointer is outside the viewport: at y = -30
            // the value drops by 30.
            if (at.y() < 0)
                bar->setValue(bar->value() + at.y());
            else if (at.y() > viewport()->height())
                bar->setValue(bar->value() + at.y() - viewport()->height());
        } else {
            for (QWidget *w = parentWidget(); w; w = w->parentWidget())
                if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(this)) {
                    const QPoint p = viewport()->mapTo(area->widget(), at);
                    area->ensureVisible(p.x(), p.y(), 0, 10);
                    break;
                }
        }
        // The hit is taken from the global position, because scrolling the page may have moved the
        // viewport since the event was made.
        const Hit hit = hitTest(viewport()->mapFromGlobal(event->globalPosition().toPoint()));
        if (hit.row >= 0 && hit.place != m_cursor) {
            m_cursor = hit.place;
            viewport()->update();
        }
        return;
    }
    const Hit hit = hitTest(at);
    viewport()->setCursor(hit.anchor >= 0 ? Qt::PointingHandCursor : hit.onText ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ReadingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    if (m_pressedAnchor) {
        const auto pressed = *m_pressedAnchor;
        m_pressedAnchor.reset();
        const Hit hit = hitTest(event->position().toPoint());
        // The anchor is activated only on a release over the same anchor of the same row as the
        // press, and only if no drag cancelled it.
        if (hit.row == pressed.first && hit.anchor == pressed.second)
            activate(pressed.first, pressed.second);
    }
    selectionToX11();
}

void ReadingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitTest(event->position().toPoint());
    if (hit.row < 0 || hit.anchor >= 0)
        return;
    const QString text = rowText(hit.row);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::clamp(hit.place.offset, 0, int(text.size())));
    // Selects the word around the click. For example, in "hello world", offset 2 gives start 0 and
    // end 5. Negative boundaries fall back to the text's ends.
    qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    words.setPosition(std::clamp(hit.place.offset, 0, int(text.size())));
    qsizetype end = words.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = text.size();
    m_anchorPlace = Place{hit.row, int(start)};
    m_cursor = {hit.row, int(end)};
    m_dragging = false;
    viewport()->update();
    selectionToX11();
}

bool ReadingView::moveAnchorFocus(bool forward)
{
    if (m_count == 0)
        return false;
    int r = 0;
    int k = 0;
    // The search starts from the focused anchor plus or minus one, or else from the first row in
    // sight: forward from its top, backward from its bottom.
    if (m_focusAnchor) {
        r = m_focusAnchor->first;
        k = m_focusAnchor->second + (forward ? 1 : -1);
    } else {
        const QRect seen = visibleArea();
        const qint64 off = offset();
        r = rowAtY((forward ? seen.top() : seen.bottom()) + off);
        // The largest int stands for "past the last anchor", and the branch below turns it into n
        // - 1.
        k = forward ? 0 : std::numeric_limits<int>::max();
    }
    while (r >= 0 && r < m_count) {
        // Rows that rowMayHaveAnchors rules out are skipped without being laid out.
        if (rowMayHaveAnchors(r)) {
            const auto laid = row(r);
            const int n = int(laid->anchors.size());
            if (k >= 0 && k < n) {
                m_focusAnchor = std::make_pair(r, k);
                ensureRowVisible(r);
                viewport()->update();
                return true;
            }
            if (!forward && k >= n && n > 0) {
                m_focusAnchor = std::make_pair(r, n - 1);
                ensureRowVisible(r);
                viewport()->update();
                return true;
            }
        }
        r += forward ? 1 : -1;
        k = forward ? 0 : std::numeric_limits<int>::max();
    }
    // Running off either end clears the focus and returns false, so keyPressEvent ignores the Tab
    // and focus can leave the view.
    m_focusAnchor.reset();
    viewport()->update();
    return false;
}

void ReadingView::activate(int index, int anchor)
{
    const auto laid = row(index);
    if (anchor >= 0 && anchor < laid->anchors.size())
        anchorActivated(index, laid->anchors[anchor]);
}

void ReadingView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        event->accept();
        return;
    }
    // Checked in order: copy and select-all, then Tab, then activation, then selection keys, then
    // Home and End. Anything left in fit mode is passed on to the page.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        if (moveAnchorFocus(forward)) {
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (plain && m_focusAnchor &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate(m_focusAnchor->first, m_focusAnchor->second);
        event->accept();
        return;
    }
    static const int selectionKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
    if ((event->modifiers() & Qt::ShiftModifier) && m_count > 0 &&
        std::find(std::begin(selectionKeys), std::end(selectionKeys), event->key()) != std::end(selectionKeys)) {
        if (!m_anchorPlace) {
            // A Shift-key selection with nothing selected starts at offset 0 of the first row in
            // sight.
            const Place start{rowAtY(visibleArea().top() + offset()), 0};
            m_anchorPlace = start;
            m_cursor = start;
        }
        m_cursor = moved(m_cursor, event->key());
        ensureRowVisible(m_cursor.row);
        viewport()->update();
        selectionToX11();
        event->accept();
        return;
    }
    // Home and End (with Ctrl too) go to the start and the end of the text,
    // as in any reading view.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        scrollToEdge(event->key() == Qt::Key_End);
        event->accept();
        return;
    }
    if (m_fit) {
        event->ignore(); // the page scrolls
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

ReadingView::Place ReadingView::moved(Place from, int key)
{
    const QString text = rowText(from.row);
    const int length = int(text.size());
    switch (key) {
    case Qt::Key_Left:
        if (from.offset > 0) {
            int to = from.offset - 1;
            // Steps over a surrogate pair in one go: with a pair at units 3 and 4, Left from 5
            // lands on 3.
            if (to > 0 && text.at(to).isLowSurrogate() && text.at(to - 1).isHighSurrogate())
                --to;
            return {from.row, to};
        }
        return from.row > 0 ? Place{from.row - 1, int(rowText(from.row - 1).size())} : from;
    case Qt::Key_Right:
        if (from.offset < length) {
            int to = from.offset + 1;
            if (to < length && text.at(to).isLowSurrogate() && text.at(to - 1).isHighSurrogate())
                ++to;
            return {from.row, to};
        }
        return from.row + 1 < m_count ? Place{from.row + 1, 0} : from;
    case Qt::Key_Home:
        return {from.row, 0};
    case Qt::Key_End:
        return {from.row, length};
    default:
        break;
    }
    // Up and down go a shown line at a time, into the row above or below.
    const bool up = key == Qt::Key_Up;
    const auto laid = row(from.row);
    if (laid->textPiece < 0)
        return from;
    const Piece &piece = laid->pieces[size_t(laid->textPiece)];
    const QTextLine line = piece.layout->lineForTextPosition(from.offset);
    if (!line.isValid())
        return from;
    // The x position is kept, so Up and Down move into the line above or below at the same column.
    const qreal x = line.cursorToX(from.offset) + piece.at.x();
    const int next = line.lineNumber() + (up ? -1 : 1);
    if (next >= 0 && next < piece.layout->lineCount())
        return {from.row, piece.layout->lineAt(next).xToCursor(x - piece.at.x())};
    // Rows without text, or with no lines, are skipped. Past the first or last row, the cursor
    // goes to the current row's start or end.
    for (int r = from.row + (up ? -1 : 1); r >= 0 && r < m_count; r += up ? -1 : 1) {
        const auto other = row(r);
        if (other->textPiece < 0)
            continue;
        const Piece &there = other->pieces[size_t(other->textPiece)];
        const int lines = there.layout->lineCount();
        if (lines == 0)
            continue;
        return {r, there.layout->lineAt(up ? lines - 1 : 0).xToCursor(x - there.at.x())};
    }
    return up ? Place{from.row, 0} : Place{from.row, length};
}

void ReadingView::contextMenuEvent(QContextMenuEvent *event)
{
    // A new menu is made each time and deleted on close. Copy is disabled without a selection.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(strings::components::copySelection, this, &ReadingView::copy);
    copyAction->setEnabled(hasSelection());
    menu->addAction(strings::components::selectAll, this, &ReadingView::selectAll);
    menu->popup(event->globalPos());
}

void ReadingView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The focus ring is drawn only while focused, so losing focus needs a repaint.
    viewport()->update();
}

qreal ReadingView::layoutText(Piece &piece, const QString &text, const QFont &font,
                              const QList<QTextLayout::FormatRange> &formats, QPointF at, qreal width, qreal spacing)
{
    piece.layout = std::make_unique<QTextLayout>(shownText(text), font);
    QTextOption option;
    // A run without a break opportunity wraps anywhere: a view never asks
    // for more width than it has.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    piece.layout->setTextOption(option);
    piece.layout->setFormats(formats);
    piece.layout->setCacheEnabled(true);
    piece.at = at;
    qreal y = 0;
    bool any = false;
    piece.layout->beginLayout();
    for (QTextLine line = piece.layout->createLine(); line.isValid(); line = piece.layout->createLine()) {
        // Each line gets the full width, at least 1 pixel, and the lines are stacked with spacing
        // between them. For example, three 20-pixel lines with spacing 4 give a height of 68.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
        any = true;
    }
    piece.layout->endLayout();
    return any ? y - spacing : 0;
}

qreal ReadingView::lineHeight(const QFont &font)
{
    // The line height is taken from the same kind of mixed sample as WidthGuess, with a digit
    // added.
    QTextLayout sample(QStringLiteral("あA0"), font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLineWidth(1000);
    sample.endLayout();
    return line.height();
}

} // namespace harklog
