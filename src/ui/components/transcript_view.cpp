#include "transcript_view.h"

#include "colors.h"
#include "common/format.h"
#include "components_strings.h"
#include "pipeline/speech_strings.h"
#include "text_styles.h"

#include <QEvent>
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

QUrl TranscriptView::timeLink(qsizetype index)
{
    return QUrl(QStringLiteral("seek:%1").arg(index));
}

void TranscriptView::setText(const QString &text)
{
    if (text == m_text && !m_turns.isEmpty())
        return;
    m_text = text;
    m_turns = transcript::parse(text);
    rebuild();
}

void TranscriptView::follow(const QUrl &url)
{
    if (url.scheme() != QLatin1String("seek"))
        return;
    bool ok = false;
    const qsizetype index = url.path().toLongLong(&ok);
    if (!ok || index < 0 || index >= m_turns.size() || !m_turns[index].sec)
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
    time.setToolTip(strings::components::playFromHere);
    QTextCharFormat speaker;
    speaker.setFont(style::font(12, QFont::DemiBold));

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
            speaker.setForeground(*turn.who == strings::speech::selfLabel ? primaryText(pal) : accentRed());
            cursor.insertText(*turn.who, speaker);
            cursor.insertText(QStringLiteral("  "), body);
            time.setAnchorHref(timeLink(i).toString());
            cursor.insertText(formatClock(*turn.sec), time);
            block(spoken);
            cursor.insertText(turn.text, body);
        } else if (turn.sec) {
            block(timed);
            time.setAnchorHref(timeLink(i).toString());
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
