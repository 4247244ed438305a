/*
 * Measures and paints a QLabel's plain text through its own QTextLayout, so lines break at word
 * boundaries and also inside runs with no break opportunity. Mouse and keyboard can optionally
 * select and copy the text. layOut is the single line-breaking routine. sizeHint calls it
 * unbounded, heightForWidth caches its heights per width until the text, font or style changes,
 * and paintEvent and cursorAt lay the text out again at the current width. A selection is a pair
 * of character offsets into text(), m_anchor and m_cursor, with -1 meaning none.
 */
#include "wrap_label.h"

#include "components_strings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace harklog {

namespace {

// Widest the hint asks for: beyond this a label rather wraps.
constexpr int preferredColumns = 80;

} // namespace

WrapLabel::WrapLabel(QWidget *parent) : WrapLabel(QString(), parent) {}

WrapLabel::WrapLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Plain text keeps the layout's character offsets equal to those of text(), which selectedText
    // relies on.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets enclosing layouts give the label more height as it narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapLabel::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    // Switching either way clears any selection.
    m_anchor = m_cursor = -1;
    update();
}

QString WrapLabel::laidText() const
{
    QString laid = text();
    // A one-for-one swap keeps every offset the same, and QTextLayout breaks lines at
    // LineSeparator rather than at a plain newline.
    laid.replace(u'\n', QChar::LineSeparator);
    return laid;
}

qreal WrapLabel::layOut(QTextLayout &layout, qreal width) const
{
    layout.setFont(font());
    QTextOption option(alignment());
    // A negative width lets each line run unbounded, breaking only at the separators; this is how
    // sizeHint measures the natural width.
    option.setWrapMode(width < 0 ? QTextOption::ManualWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const qreal leading = fontMetrics().leading();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (width >= 0)
            line.setLineWidth(width);
        // Each line sits one font leading below the previous one.
        y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // An empty text still reports the height of one line.
    return std::max(y, qreal(fontMetrics().height()));
}

QSize WrapLabel::sizeHint() const
{
    QTextLayout layout(laidText());
    layOut(layout, -1);
    const int natural = int(std::ceil(layout.boundingRect().width()));
    // Capped at 80 average character widths. Example: with 7-pixel characters a long text asks for
    // at most 560 pixels and wraps beyond that.
    const int width = std::min(natural, fontMetrics().averageCharWidth() * preferredColumns);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize WrapLabel::minimumSizeHint() const
{
    // A few characters: the text wraps anywhere below that.
    const QMargins m = contentsMargins();
    // Three wide kana set the minimum width, unless the whole text is narrower.
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("あああ"));
    return {std::min(few, sizeHint().width() - m.left() - m.right()) + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

int WrapLabel::heightForWidth(int width) const
{
    // The cache holds heights for one text only; a new text empties it, and changeEvent empties it
    // on font or style changes.
    if (m_cachedFor != text()) {
        m_cachedFor = text();
        m_heights.clear();
    }
    if (auto it = m_heights.constFind(width); it != m_heights.constEnd())
        return *it;
    const QMargins m = contentsMargins();
    QTextLayout layout(laidText());
    // The width excludes the margins and is at least 1, so a zero or negative width still lays
    // out; the margins are then added back to the height.
    const int height = int(std::ceil(layOut(layout, std::max(1, width - m.left() - m.right())))) + m.top() + m.bottom();
    m_heights.insert(width, height);
    return height;
}

void WrapLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_heights.clear();
        // updateGeometry makes the enclosing layout ask for the new size hints.
        updateGeometry();
    }
    QLabel::changeEvent(event);
}

void WrapLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect inner = contentsRect();
    QTextLayout layout(laidText());
    const qreal height = layOut(layout, inner.width());
    qreal top = inner.top();
    // Vertical alignment shifts the text within the contents rect; with no spare room it stays at
    // the top.
    if (alignment() & Qt::AlignVCenter)
        top += std::max(0.0, (inner.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += std::max(0.0, inner.height() - height);
    QList<QTextLayout::FormatRange> selections;
    // A selection is drawn only when the label is selectable and the selection is non-empty; it
    // starts at the lower offset and spans the distance, whichever way the drag went.
    if (m_selectable && m_anchor >= 0 && m_anchor != m_cursor) {
        QTextLayout::FormatRange range;
        range.start = std::min(m_anchor, m_cursor);
        range.length = std::abs(m_cursor - m_anchor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    // The text takes the colour of the palette's foreground role.
    p.setPen(palette().color(foregroundRole()));
    layout.draw(&p, QPointF(inner.left(), top), selections);
}

int WrapLabel::cursorAt(const QPoint &pos) const
{
    const QRect inner = contentsRect();
    QTextLayout layout(laidText());
    layOut(layout, inner.width());
    const qreal y = pos.y() - inner.top();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A point below the last line maps to that line, and a point above the first line maps to
        // the first, so dragging past the text still selects to its ends.
        if (y < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(pos.x() - inner.left());
    }
    // Reached only when the layout has no lines.
    return 0;
}

QString WrapLabel::selectedText() const
{
    if (m_anchor < 0 || m_anchor == m_cursor)
        return {};
    return text().mid(std::min(m_anchor, m_cursor), std::abs(m_cursor - m_anchor));
}

void WrapLabel::copySelection() const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void WrapLabel::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // A press puts the anchor and the cursor at the same offset, an empty selection that a drag
    // then extends.
    m_anchor = m_cursor = cursorAt(event->position().toPoint());
    update();
}

void WrapLabel::mouseMoveEvent(QMouseEvent *event)
{
    // A drag extends only a selection begun by a left press on this label.
    if (!m_selectable || !(event->buttons() & Qt::LeftButton) || m_anchor < 0) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    m_cursor = cursorAt(event->position().toPoint());
    update();
}

void WrapLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selectable && event->button() == Qt::LeftButton && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    QLabel::mouseReleaseEvent(event);
}

void WrapLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    // A double click selects the whole text, not a single word.
    m_anchor = 0;
    m_cursor = int(text().size());
    update();
}

void WrapLabel::keyPressEvent(QKeyEvent *event)
{
    // Copy and select-all are handled here; other keys go to QLabel.
    if (m_selectable && event == QKeySequence::Copy) {
        copySelection();
        return;
    }
    if (m_selectable && event == QKeySequence::SelectAll) {
        m_anchor = 0;
        m_cursor = int(text().size());
        update();
        return;
    }
    QLabel::keyPressEvent(event);
}

void WrapLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_selectable) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *copy = menu.addAction(strings::components::copy);
    // The Copy entry is disabled while nothing is selected.
    copy->setEnabled(!selectedText().isEmpty());
    connect(copy, &QAction::triggered, this, &WrapLabel::copySelection);
    menu.exec(event->globalPos());
}

} // namespace harklog
