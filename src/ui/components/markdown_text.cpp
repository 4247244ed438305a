/*
 * Shows Markdown text as rows of a ReadingView. setText splits the text at each newline,
 * classifies every line and cuts very long lines into pieces. For each row it stores a one-line
 * width guess, so estimatedHeight can size the row without laying it out. layoutRow does the full
 * work for one row: it reads the inline spans into formats and link anchors, lays the text out
 * past the item's marker, and adds a rule, box or dot, or a separate piece holding the number. A
 * row's height includes the space above a line's first piece and a gap below its last piece,
 * except the text's final line.
 */
#include "markdown_text.h"

#include "colors.h"
#include "platform/desktop/link_opener.h"
#include "symbols.h"
#include "text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace harklog {

namespace {

// Gap below each line except the last.
constexpr int columnSpacing = 7;
constexpr int bodySize = 14;
// Extra pixels between wrapped lines inside one row.
constexpr int lineSpacing = 3;
constexpr qreal bulletSize = 4.5;

QFont bodyFont() { return style::font(bodySize); }

// Point size used to scale width and line-height guesses. Heading3 keeps the body size and differs
// only by weight.
int lineSize(markdown::LineKind kind)
{
    switch (kind) {
    case markdown::LineKind::Heading2:
        return 16;
    case markdown::LineKind::Heading1:
        return 19;
    default:
        return bodySize;
    }
}

QFont lineFont(markdown::LineKind kind)
{
    switch (kind) {
    case markdown::LineKind::Heading3:
        return style::font(14, QFont::DemiBold);
    case markdown::LineKind::Heading2:
        return style::font(16, QFont::Bold);
    case markdown::LineKind::Heading1:
        return style::font(19, QFont::Bold);
    default:
        return bodyFont();
    }
}

int spaceAbove(markdown::LineKind kind)
{
    switch (kind) {
    case markdown::LineKind::Heading3:
        return 6;
    case markdown::LineKind::Heading2:
        return 14;
    case markdown::LineKind::Heading1:
    case markdown::LineKind::Rule:
        return 4;
    default:
        return 0;
    }
}

// Monospaced digits give numbers with the same digit count the same width, so "3." and "4." line
// up.
QFont markerFont() { return style::font(bodySize, QFont::Normal, style::Digits::Monospaced); }

// Where the text of an item starts, from the line's inset.
qreal hang(const markdown::Line &line, int boxSize)
{
    switch (line.kind) {
    case markdown::LineKind::CheckItem:
        return boxSize + 7;
    case markdown::LineKind::Bullet:
        return std::ceil(bulletSize) + 8;
    case markdown::LineKind::Numbered:
        return QFontMetricsF(markerFont()).horizontalAdvance(line.marker) + 6;
    default:
        return 0;
    }
}

QString joined(const QList<markdown::Span> &spans)
{
    QString out;
    for (const markdown::Span &span : spans)
        out += span.text;
    return out;
}

} // namespace

MarkdownText::MarkdownText(QWidget *parent) : ReadingView(parent), m_markerGuess(markerFont())
{
    setObjectName(QStringLiteral("markdownText"));
    m_bodyLine = lineHeight(bodyFont());
    // The box is as tall as the body font's ascent, so it fills the space above the text's
    // baseline.
    m_boxSize = QFontMetrics(bodyFont()).ascent();
    // Builds the single Spacer row an empty text has. m_lines is empty here, so setText's early
    // return does not skip it.
    setText(QString());
}

void MarkdownText::setText(const QString &text)
{
    if (text == m_text && !m_lines.empty())
        return;
    m_text = text;
    m_lines.clear();
    m_rows.clear();
    m_natural.clear();
    const WidthGuess guess(bodyFont());
    qsizetype from = 0;
    // Splits like splitLines: text after the last "\n" is one more line, so "a\n" gives two rows.
    while (true) {
        const qsizetype end = text.indexOf(u'\n', from);
        const QString line = text.mid(from, end < 0 ? -1 : end - from);
        m_lines.push_back(markdown::classify(line));
        const markdown::Line &l = m_lines.back();
        const int index = int(m_lines.size()) - 1;
        // Heading1 scales the body-font guess by 19 / 14 ≈ 1.36.
        const qreal scale = qreal(lineSize(l.kind)) / bodySize;
        // A line longer than pieceLimit becomes several rows, each with its own guess. Only its
        // final piece is marked last.
        if (l.content.size() <= pieceLimit) {
            m_rows.push_back({index, 0, int(l.content.size()), true});
            m_natural.push_back(float(guess.width(l.content) * scale));
        } else {
            const auto cut = splitLong(l.content);
            for (size_t p = 0; p < cut.size(); ++p) {
                m_rows.push_back({index, cut[p].first, cut[p].second, p + 1 == cut.size()});
                m_natural.push_back(float(guess.width(QStringView(l.content).mid(cut[p].first, cut[p].second)) * scale));
            }
        }
        if (end < 0)
            break;
        from = end + 1;
    }
    rowsChanged();
}

QStringView MarkdownText::content(int row) const
{
    const Part &part = m_rows[size_t(row)];
    return QStringView(m_lines[size_t(part.line)].content).mid(part.from, part.length);
}

// Uses m_markerGuess's estimate for the number's width instead of measuring it as hang does,
// keeping height guesses cheap.
qreal MarkdownText::inset(const markdown::Line &line) const
{
    if (line.kind == markdown::LineKind::Numbered)
        return line.indent + m_markerGuess.width(line.marker) + 6;
    if (line.kind == markdown::LineKind::CheckItem || line.kind == markdown::LineKind::Bullet)
        return line.indent + hang(line, m_boxSize);
    return 0;
}

// Wraps the row's natural width into the width left after the inset. n lines take n * (line + 3) −
// 3 pixels: two body lines of 18 give 2 * 21 − 3 = 39. A later piece takes lineSpacing above
// instead of the heading space.
int MarkdownText::estimatedHeight(int row, int width) const
{
    const Part &part = m_rows[size_t(row)];
    const markdown::Line &line = m_lines[size_t(part.line)];
    const int below = part.last && part.line + 1 < int(m_lines.size()) ? columnSpacing : 0;
    qreal height = 0;
    switch (line.kind) {
    case markdown::LineKind::Rule:
        height = 1 + 4;
        break;
    case markdown::LineKind::Spacer:
        height = 2;
        break;
    default: {
        // Body line height scaled by point size: 18 pixels become 18 * 19 / 14 ≈ 24.4 for
        // Heading1.
        const qreal lineHeightHere = m_bodyLine * lineSize(line.kind) / bodySize;
        const int lines = WidthGuess::lines(m_natural[size_t(row)], width - inset(line));
        height = lines * (lineHeightHere + lineSpacing) - lineSpacing;
        if (part.from > 0)
            return int(std::ceil(height)) + lineSpacing + below;
    }
    }
    return int(std::ceil(height)) + spaceAbove(line.kind) + below;
}

QString MarkdownText::rowText(int row) const
{
    const markdown::Line &line = m_lines[size_t(m_rows[size_t(row)].line)];
    // Rules and spacers add no text.
    if (line.kind == markdown::LineKind::Rule || line.kind == markdown::LineKind::Spacer)
        return {};
    return joined(markdown::inlineSpans(content(row).toString()));
}

bool MarkdownText::rowMayHaveAnchors(int row) const
{
    // Every address the opener accepts has a colon.
    return content(row).contains(u':');
}

void MarkdownText::appearanceChanged()
{
    // Drops the cached boxes so the next layout redraws them in the new colours.
    m_boxes[0] = QPixmap();
    m_boxes[1] = QPixmap();
}

std::unique_ptr<ReadingView::Row> MarkdownText::layoutRow(int index, int width) const
{
    const Part &part = m_rows[size_t(index)];
    const markdown::Line &line = m_lines[size_t(part.line)];
    const bool firstPiece = part.from == 0;
    const QPalette pal = palette();
    auto row = std::make_unique<Row>();
    const int below = part.last && part.line + 1 < int(m_lines.size()) ? columnSpacing : 0;
    // A later piece of a very long line goes on under the first.
    const qreal above = firstPiece ? spaceAbove(line.kind) : lineSpacing;

    if (line.kind == markdown::LineKind::Spacer) {
        // A spacer is 2 pixels plus the gap below.
        row->height = 2 + below;
        return row;
    }
    if (line.kind == markdown::LineKind::Rule) {
        QColor rule = secondaryText(pal);
        rule.setAlphaF(0.35f);
        // A 1-pixel line with 4 pixels above and below.
        row->decorate = [rule, width](QPainter &p) { p.fillRect(QRectF(0, 4, width, 1), rule); };
        row->height = 4 + 1 + 4 + below;
        return row;
    }

    QTextCharFormat base;
    base.setForeground(primaryText(pal));
    const QList<markdown::Span> spans = markdown::inlineSpans(content(index).toString());
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<Anchor> anchors;
    // The first piece of a numbered item puts the number in piece 0 and the text in piece 1.
    // Anchors and textPiece point at the text piece.
    const int textPiece = firstPiece && line.kind == markdown::LineKind::Numbered ? 1 : 0;
    for (const markdown::Span &span : spans) {
        QTextCharFormat f = base;
        if (span.strong)
            f.setFontWeight(QFont::Bold);
        if (span.emphasis)
            f.setFontItalic(true);
        if (span.strike)
            f.setFontStrikeOut(true);
        if (span.code) {
            f.setFontFamilies({style::monospacedFamily, QStringLiteral("monospace")});
            QColor fill = primaryText(pal);
            fill.setAlphaF(0.07f);
            f.setBackground(fill);
        }
        if (!span.link.isEmpty()) {
            f.setForeground(pal.color(QPalette::Link));
            f.setFontUnderline(true);
            // Anchor offsets count into the concatenated text, taken before the span is appended.
            anchors.append({textPiece, int(text.size()), int(span.text.size()), span.link, span.link});
        }
        formats.append({int(text.size()), int(span.text.size()), f});
        text += span.text;
    }

    const bool item = line.kind == markdown::LineKind::CheckItem || line.kind == markdown::LineKind::Bullet ||
                      line.kind == markdown::LineKind::Numbered;
    const qreal inset = item ? line.indent + hang(line, m_boxSize) : 0;
    // A later piece of a long line gets no box, dot or number, only text at the item's inset.
    if (!firstPiece) {
        row->pieces.resize(1);
        const qreal height = layoutText(row->pieces[0], text, lineFont(line.kind), formats, {inset, above}, width - inset, lineSpacing);
        row->textPiece = 0;
        row->anchors = anchors;
        row->height = int(std::ceil(above + height)) + below;
        return row;
    }
    row->pieces.resize(textPiece + 1);
    Piece &piece = row->pieces[size_t(textPiece)];
    const qreal height = layoutText(piece, text, lineFont(line.kind), formats, {inset, above}, width - inset, lineSpacing);
    const QTextLine first = piece.layout->lineAt(0);
    // Decorations align with the first text line's baseline. With no laid-out line, the box size
    // gives the height instead.
    const qreal baseline = above + (first.isValid() ? first.ascent() : m_boxSize);
    row->textPiece = textPiece;
    row->anchors = anchors;

    switch (line.kind) {
    case markdown::LineKind::CheckItem: {
        // One cached pixmap per checked state, built on first use. The member is mutable because
        // layoutRow is const.
        QPixmap &box = m_boxes[line.checked ? 1 : 0];
        if (box.isNull())
            box = symbols::pixmap(line.checked ? QStringLiteral("checkmark.square") : QStringLiteral("square"), m_boxSize,
                                  secondaryText(pal), devicePixelRatioF());
        const QPixmap shown = box;
        const QRectF at(line.indent, baseline - m_boxSize, m_boxSize, m_boxSize);
        row->decorate = [shown, at](QPainter &p) { p.drawPixmap(at.toRect(), shown); };
        break;
    }
    case markdown::LineKind::Bullet: {
        QColor dot = primaryText(pal);
        dot.setAlphaF(0.55f);
        // The dot's bottom edge sits 3 pixels above the baseline.
        const QRectF at(line.indent, baseline - 3 - bulletSize, bulletSize, bulletSize);
        row->decorate = [dot, at](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(at);
        };
        break;
    }
    case markdown::LineKind::Numbered: {
        QTextCharFormat marker;
        marker.setForeground(secondaryText(pal));
        const QFontMetricsF metrics(markerFont());
        // The number's top is placed so its baseline meets the text's. Its width, inset − indent,
        // is the marker's width plus 6.
        layoutText(row->pieces[0], line.marker, markerFont(), {{0, int(line.marker.size()), marker}},
                   {qreal(line.indent), baseline - metrics.ascent()}, inset - line.indent, 0);
        break;
    }
    default:
        break;
    }
    row->height = int(std::ceil(above + height)) + below;
    return row;
}

void MarkdownText::anchorActivated(int, const Anchor &anchor)
{
    const QUrl url(anchor.target);
    // The signal is emitted only when the opener accepts the address.
    if (desktop::openLink(url))
        emit linkActivated(url);
}

} // namespace harklog
