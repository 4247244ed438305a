#include "transcript_view.h"

#include "colors.h"
#include "common/format.h"
#include "components_strings.h"
#include "pipeline/speech_strings.h"
#include "text_styles.h"

#include <QFontMetricsF>

#include <cmath>

namespace harklog {

namespace {

constexpr int rowSpacing = 14;
constexpr int timeColumn = 40;
constexpr int timeGap = 12;
constexpr int spokenSpacing = 3;
constexpr int paragraphSpacing = 4;
constexpr int headerGap = 3;

QFont bodyFont() { return style::font(14); }
QFont nameFont() { return style::font(12, QFont::DemiBold); }
QFont timeFont() { return style::font(style::TextStyle::Caption, style::Digits::Monospaced); }

qreal lineHeight(const QFont &font)
{
    QTextLayout sample(QStringLiteral("あA0"), font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLineWidth(1000);
    sample.endLayout();
    return line.height();
}

} // namespace

TranscriptView::TranscriptView(QWidget *parent) : ReadingView(parent)
{
    setObjectName(QStringLiteral("transcriptView"));
    m_bodyLine = lineHeight(bodyFont());
    m_timeLine = lineHeight(timeFont());
    m_headerLine = std::max(lineHeight(nameFont()), m_timeLine);
    rowsChanged(false);
}

void TranscriptView::setText(const QString &text)
{
    if (text == m_text && !m_turns.isEmpty())
        return;
    m_text = text;
    m_turns = transcript::parse(text);
    const WidthGuess guess(bodyFont());
    m_natural.resize(size_t(m_turns.size()));
    for (qsizetype i = 0; i < m_turns.size(); ++i)
        m_natural[size_t(i)] = float(guess.width(m_turns[i].text));
    rowsChanged(false);
}

int TranscriptView::estimatedHeight(int row, int width) const
{
    const transcript::Turn &turn = m_turns[row];
    const qreal natural = m_natural[size_t(row)];
    qreal height = 0;
    if (turn.sec && turn.who) {
        const int lines = WidthGuess::lines(natural, width);
        height = m_headerLine + headerGap + lines * (m_bodyLine + spokenSpacing) - spokenSpacing;
    } else if (turn.sec) {
        const int lines = WidthGuess::lines(natural, width - timeColumn - timeGap);
        height = std::max(m_timeLine, lines * (m_bodyLine + paragraphSpacing) - paragraphSpacing);
    } else {
        const int lines = WidthGuess::lines(natural, width);
        height = lines * (m_bodyLine + paragraphSpacing) - paragraphSpacing;
    }
    return int(std::ceil(height)) + rowSpacing;
}

std::unique_ptr<ReadingView::Row> TranscriptView::layoutRow(int index, int width) const
{
    const transcript::Turn &turn = m_turns[index];
    const QPalette pal = palette();
    auto row = std::make_unique<Row>();

    QTextCharFormat body;
    body.setForeground(primaryText(pal));
    QTextCharFormat time;
    time.setFont(timeFont());
    time.setForeground(secondaryText(pal));
    const QString clock = turn.sec ? formatClock(*turn.sec) : QString();
    const QList<QTextLayout::FormatRange> bodyFormats{{0, int(turn.text.size()), body}};

    qreal height = 0;
    if (turn.sec && turn.who) {
        QTextCharFormat name;
        name.setForeground(*turn.who == strings::speech::selfLabel ? primaryText(pal) : accentRed());
        const QString header = *turn.who + QStringLiteral("  ") + clock;
        const int clockAt = int(turn.who->size()) + 2;
        row->pieces.resize(2);
        const qreal top = layoutText(row->pieces[0], header, nameFont(),
                                     {{0, clockAt, name}, {clockAt, int(clock.size()), time}}, {0, 0}, width, 0);
        height = layoutText(row->pieces[1], turn.text, bodyFont(), bodyFormats, {0, top + headerGap}, width,
                            spokenSpacing) +
                 top + headerGap;
        row->anchors.append({0, clockAt, int(clock.size()), QStringLiteral("seek"), strings::components::playFromHere});
        row->textPiece = 1;
    } else if (turn.sec) {
        row->pieces.resize(2);
        const qreal text = layoutText(row->pieces[1], turn.text, bodyFont(), bodyFormats, {timeColumn + timeGap, 0},
                                      width - timeColumn - timeGap, paragraphSpacing);
        // The time sits on the first line's baseline.
        const QTextLine first = row->pieces[1].layout->lineAt(0);
        const QFontMetricsF timeMetrics(timeFont());
        const qreal drop = first.isValid() ? first.ascent() - timeMetrics.ascent() : 0;
        const qreal clockHeight = layoutText(row->pieces[0], clock, timeFont(), {{0, int(clock.size()), time}},
                                             {0, std::max<qreal>(0, drop)}, timeColumn + timeGap - 4, 0);
        height = std::max(text, clockHeight + std::max<qreal>(0, drop));
        row->anchors.append({0, 0, int(clock.size()), QStringLiteral("seek"), strings::components::playFromHere});
        row->textPiece = 1;
    } else {
        row->pieces.resize(1);
        height = layoutText(row->pieces[0], turn.text, bodyFont(), bodyFormats, {0, 0}, width, paragraphSpacing);
        row->textPiece = 0;
    }
    row->height = int(std::ceil(height)) + rowSpacing;
    return row;
}

void TranscriptView::anchorActivated(int row, const Anchor &)
{
    if (row < 0 || row >= m_turns.size() || !m_turns[row].sec)
        return;
    const double sec = *m_turns[row].sec;
    if (m_onSeek)
        m_onSeek(sec);
    emit seekRequested(sec);
}

} // namespace harklog
