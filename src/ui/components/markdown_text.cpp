#include "markdown_text.h"

#include "colors.h"
#include "markdown_model.h"
#include "platform/desktop/link_opener.h"
#include "symbols.h"
#include "text_styles.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace harklog {

namespace {

constexpr int columnSpacing = 7;
constexpr int bodySize = 14;

void insertInline(QTextCursor &cursor, const QString &text, const QTextCharFormat &base, const QPalette &pal)
{
    for (const markdown::Span &span : markdown::inlineSpans(text)) {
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
            f.setAnchor(true);
            f.setAnchorHref(span.link);
            f.setForeground(pal.color(QPalette::Link));
            f.setFontUnderline(true);
            f.setToolTip(span.link);
        }
        cursor.insertText(span.text, f);
    }
}

} // namespace

MarkdownText::MarkdownText(QWidget *parent) : ReadingView(parent)
{
    setObjectName(QStringLiteral("markdownText"));
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (desktop::openLink(url))
            emit linkActivated(url);
    });
    rebuild();
}

void MarkdownText::setText(const QString &text)
{
    m_text = text;
    rebuild();
}

void MarkdownText::changeEvent(QEvent *event)
{
    ReadingView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void MarkdownText::rebuild()
{
    const int scroll = verticalScrollBar()->value();
    const QPalette pal = palette();
    auto *doc = new QTextDocument;
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    doc->setDefaultFont(style::font(bodySize));

    QTextCharFormat body;
    body.setFont(style::font(bodySize));
    body.setForeground(primaryText(pal));
    QTextCharFormat secondary = body;
    secondary.setForeground(secondaryText(pal));
    secondary.setFont(style::font(bodySize, QFont::Normal, style::Digits::Monospaced));
    QColor bulletColour = primaryText(pal);
    bulletColour.setAlphaF(0.55f);
    QTextCharFormat bullet = body;
    bullet.setForeground(bulletColour);

    const int boxSize = QFontMetrics(style::font(bodySize)).ascent();
    const qreal dpr = devicePixelRatioF();
    for (const char *name : {"square", "checkmark.square"})
        doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("symbol:") + QLatin1String(name)),
                         symbols::pixmap(QLatin1String(name), boxSize, secondaryText(pal), dpr).toImage());

    QTextCursor cursor(doc);
    const QStringList lines = markdown::splitLines(m_text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const markdown::Line line = markdown::classify(lines[i]);
        QTextBlockFormat block;
        block.setBottomMargin(i + 1 < lines.size() ? columnSpacing : 0);
        block.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        QTextCharFormat base = body;
        switch (line.kind) {
        case markdown::LineKind::Heading3:
            block.setTopMargin(6);
            base.setFont(style::font(14, QFont::DemiBold));
            break;
        case markdown::LineKind::Heading2:
            block.setTopMargin(14);
            base.setFont(style::font(16, QFont::Bold));
            break;
        case markdown::LineKind::Heading1:
            block.setTopMargin(4);
            base.setFont(style::font(19, QFont::Bold));
            break;
        case markdown::LineKind::Rule:
            block.setTopMargin(4);
            block.setBottomMargin(4 + (i + 1 < lines.size() ? columnSpacing : 0));
            block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                              QTextLength(QTextLength::PercentageLength, 100));
            break;
        case markdown::LineKind::Spacer:
            block.setLineHeight(2, QTextBlockFormat::FixedHeight);
            break;
        default:
            break;
        }
        // Items hang: wrapped lines start under the text, not under the marker
        // (tab stops count from where the first line starts).
        int hang = 0;
        if (line.kind == markdown::LineKind::CheckItem)
            hang = boxSize + 7;
        else if (line.kind == markdown::LineKind::Bullet)
            hang = QFontMetrics(bullet.font()).horizontalAdvance(QStringLiteral("•")) + 8;
        else if (line.kind == markdown::LineKind::Numbered)
            hang = QFontMetrics(secondary.font()).horizontalAdvance(line.marker) + 6;
        if (hang > 0) {
            block.setLeftMargin(line.indent + hang);
            block.setTextIndent(-hang);
            block.setTabPositions({QTextOption::Tab(hang, QTextOption::LeftTab)});
        }

        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        cursor.setCharFormat(base);
        switch (line.kind) {
        case markdown::LineKind::CheckItem: {
            QTextImageFormat box;
            box.setName(QStringLiteral("symbol:") + (line.checked ? QStringLiteral("checkmark.square")
                                                                   : QStringLiteral("square")));
            box.setWidth(boxSize);
            box.setHeight(boxSize);
            box.setVerticalAlignment(QTextCharFormat::AlignBaseline);
            cursor.insertImage(box);
            cursor.insertText(QStringLiteral("\t"), base);
            insertInline(cursor, line.content, base, pal);
            break;
        }
        case markdown::LineKind::Bullet:
            cursor.insertText(QStringLiteral("•"), bullet);
            cursor.insertText(QStringLiteral("\t"), base);
            insertInline(cursor, line.content, base, pal);
            break;
        case markdown::LineKind::Numbered:
            cursor.insertText(line.marker, secondary);
            cursor.insertText(QStringLiteral("\t"), base);
            insertInline(cursor, line.content, base, pal);
            break;
        case markdown::LineKind::Rule:
        case markdown::LineKind::Spacer:
            break;
        default:
            insertInline(cursor, line.content, base, pal);
        }
    }
    replaceDocument(doc);
    verticalScrollBar()->setValue(scroll);
}

} // namespace harklog
