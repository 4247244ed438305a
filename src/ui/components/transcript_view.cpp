#include "transcript_view.h"

#include "colors.h"
#include "common/format.h"
#include "components_strings.h"
#include "pipeline/speech_strings.h"
#include "text_styles.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace harklog {

namespace {

constexpr int rowSpacing = 14;
constexpr int timeColumn = 40;
constexpr int timeGap = 12;

} // namespace

TranscriptView::TranscriptView(QWidget *parent) : ReadingView(parent)
{
    setObjectName(QStringLiteral("transcriptView"));
    connect(this, &QTextBrowser::anchorClicked, this, &TranscriptView::follow);
    rebuild();
}

namespace {

// Every time shares one link format (thousands of distinct formats would make
// building the document slow); the row's block says which turn it belongs to.
const QString timeHref = QStringLiteral("seek:");

} // namespace

void TranscriptView::setText(const QString &text)
{
    if (text == m_text && !m_turns.isEmpty())
        return;
    m_text = text;
    m_turns = transcript::parse(text);
    rebuild();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent *event)
{
    m_clickAt = event->position().toPoint();
    ReadingView::mouseReleaseEvent(event);
    m_clickAt.reset();
}

void TranscriptView::follow(const QUrl &url)
{
    if (url.toString() != timeHref)
        return;
    // A click names its place; a link chosen with the keyboard is the selection.
    const QTextBlock block = m_clickAt ? cursorForPosition(*m_clickAt).block() : textCursor().block();
    const qsizetype index = block.userState();
    if (index < 0 || index >= m_turns.size() || !m_turns[index].sec)
        return;
    const double sec = *m_turns[index].sec;
    if (m_onSeek)
        m_onSeek(sec);
    emit seekRequested(sec);
}

void TranscriptView::changeEvent(QEvent *event)
{
    ReadingView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild(); // the names' and times' colours follow the appearance
}

void TranscriptView::rebuild()
{
    const int scroll = verticalScrollBar()->value();
    auto *doc = new QTextDocument;
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(style::font(14));
    doc->setDocumentMargin(0);

    const QPalette pal = palette();
    QTextCharFormat body;
    body.setFont(style::font(14));
    body.setForeground(primaryText(pal));
    QTextCharFormat time;
    time.setFont(style::font(style::TextStyle::Caption, style::Digits::Monospaced));
    time.setForeground(secondaryText(pal));
    time.setAnchor(true);
    time.setAnchorHref(timeHref);
    time.setToolTip(strings::components::playFromHere);
    QTextCharFormat ownName;
    ownName.setFont(style::font(12, QFont::DemiBold));
    ownName.setForeground(primaryText(pal));
    QTextCharFormat otherName = ownName;
    otherName.setForeground(accentRed());

    QTextBlockFormat header;
    header.setBottomMargin(3);
    QTextBlockFormat spoken;
    spoken.setBottomMargin(rowSpacing);
    spoken.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    QTextBlockFormat timed;
    timed.setBottomMargin(rowSpacing);
    timed.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    timed.setLeftMargin(timeColumn + timeGap);
    timed.setTextIndent(-(timeColumn + timeGap));
    timed.setTabPositions({QTextOption::Tab(timeColumn + timeGap, QTextOption::LeftTab)});
    QTextBlockFormat plain;
    plain.setBottomMargin(rowSpacing);
    plain.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);

    const QString &self = strings::speech::selfLabel;
    QTextCursor cursor(doc);
    bool first = true;
    auto block = [&](const QTextBlockFormat &format) {
        if (first)
            cursor.setBlockFormat(format);
        else
            cursor.insertBlock(format);
        first = false;
    };
    for (qsizetype i = 0; i < m_turns.size(); ++i) {
        const transcript::Turn &turn = m_turns[i];
        if (turn.sec && turn.who) {
            block(header);
            cursor.block().setUserState(int(i));
            cursor.insertText(*turn.who, *turn.who == self ? ownName : otherName);
            cursor.insertText(QStringLiteral("  "), body);
            cursor.insertText(formatClock(*turn.sec), time);
            block(spoken);
            cursor.insertText(turn.text, body);
        } else if (turn.sec) {
            block(timed);
            cursor.block().setUserState(int(i));
            cursor.insertText(formatClock(*turn.sec), time);
            cursor.insertText(QStringLiteral("\t"), body);
            cursor.insertText(turn.text, body);
        } else {
            block(plain);
            cursor.insertText(turn.text, body);
        }
    }
    replaceDocument(doc);
    verticalScrollBar()->setValue(scroll);
}

} // namespace harklog
