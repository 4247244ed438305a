/*
 * Turns transcript text into rows for ReadingView. setText parses the text into turns, splits
 * turns longer than pieceLimit into several rows, and records each row's width on one line.
 * estimatedHeight uses those widths to guess heights without laying text out. layoutRow builds the
 * real text layouts, with a name-and-time header or a time column, once a row is shown. A time's
 * anchor reaches anchorActivated, which passes the turn's seconds to onSeek and to seekRequested.
 */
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

// Gaps in pixels: below a turn's last row, the time column and the gap after it, line spacing in
// speaker turns and in paragraphs, and between a header and its text.
constexpr int rowSpacing = 14;
constexpr int timeColumn = 40;
constexpr int timeGap = 12;
constexpr int spokenSpacing = 3;
constexpr int paragraphSpacing = 4;
constexpr int headerGap = 3;

QFont bodyFont() { return style::font(14); }
QFont nameFont() { return style::font(12, QFont::DemiBold); }
QFont timeFont() { return style::font(style::TextStyle::Caption, style::Digits::Monospaced); }

} // namespace

TranscriptView::TranscriptView(QWidget *parent) : ReadingView(parent)
{
    setObjectName(QStringLiteral("transcriptView"));
    // Line heights are measured once here; estimatedHeight multiplies them by guessed line counts.
    m_bodyLine = lineHeight(bodyFont());
    m_timeLine = lineHeight(timeFont());
    // The header holds both the name and the clock, so it is as tall as the taller of the two
    // fonts.
    m_headerLine = std::max(lineHeight(nameFont()), m_timeLine);
    rowsChanged();
}

void TranscriptView::setText(const QString &text)
{
    // An unchanged text returns early only when it already produced turns; text that yields no
    // turns is parsed again each time.
    if (text == m_text && !m_turns.isEmpty())
        return;
    m_text = text;
    m_turns = transcript::parse(text);
    const WidthGuess guess(bodyFont());
    m_rows.clear();
    m_natural.clear();
    m_rows.reserve(size_t(m_turns.size()));
    m_natural.reserve(size_t(m_turns.size()));
    for (qsizetype i = 0; i < m_turns.size(); ++i) {
        const QString &said = m_turns[i].text;
        // A turn within pieceLimit characters becomes one row spanning its whole text; its natural
        // width is guessed, not laid out.
        if (said.size() <= pieceLimit) {
            m_rows.push_back({int(i), 0, int(said.size()), true});
            m_natural.push_back(float(guess.width(said)));
            continue;
        }
        // A longer turn becomes one row per piece from splitLong, each with its start and length;
        // only the last piece gets the row spacing below it.
        const auto cut = splitLong(said);
        for (size_t p = 0; p < cut.size(); ++p) {
            m_rows.push_back({int(i), cut[p].first, cut[p].second, p + 1 == cut.size()});
            m_natural.push_back(float(guess.width(QStringView(said).mid(cut[p].first, cut[p].second))));
        }
    }
    rowsChanged();
}

QString TranscriptView::rowText(int row) const
{
    const Part &part = m_rows[size_t(row)];
    const QString &said = m_turns[part.turn].text;
    // A whole-turn row returns the turn's text as it is, without calling mid.
    return part.from == 0 && part.length == said.size() ? said : said.mid(part.from, part.length);
}

bool TranscriptView::rowMayHaveAnchors(int row) const
{
    const Part &part = m_rows[size_t(row)];
    // Only the first piece of a timed turn carries the clock link; later pieces and untimed turns
    // have none.
    return part.from == 0 && m_turns[part.turn].sec.has_value();
}

int TranscriptView::estimatedHeight(int row, int width) const
{
    const Part &part = m_rows[size_t(row)];
    const transcript::Turn &turn = m_turns[part.turn];
    const qreal natural = m_natural[size_t(row)];
    const int below = part.last ? rowSpacing : 0;
    qreal height = 0;
    if (part.from > 0) {
        // The four cases mirror layoutRow's: a continuation piece is indented like its timed
        // paragraph and counts its spacing on every line.
        const qreal inset = turn.sec && !turn.who ? timeColumn + timeGap : 0;
        const qreal spacing = turn.who ? spokenSpacing : paragraphSpacing;
        const int lines = WidthGuess::lines(natural, width - inset);
        height = lines * (m_bodyLine + spacing);
    } else if (turn.sec && turn.who) {
        const int lines = WidthGuess::lines(natural, width);
        // Example: a 3-line speaker turn with a body line of 20 and a header of 16 gives 16 + 3 +
        // 3 × (20 + 3) − 3 = 85, plus 14 if this is the last piece.
        height = (part.from == 0 ? m_headerLine + headerGap : 0) + lines * (m_bodyLine + spokenSpacing) - spokenSpacing;
    } else if (turn.sec) {
        const int lines = WidthGuess::lines(natural, width - timeColumn - timeGap);
        // The clock line is taller than the text only for a very short text; the row takes the
        // larger of the two.
        height = std::max(part.from == 0 ? m_timeLine : 0, lines * (m_bodyLine + paragraphSpacing) - paragraphSpacing);
    } else {
        const int lines = WidthGuess::lines(natural, width);
        height = lines * (m_bodyLine + paragraphSpacing) - paragraphSpacing;
    }
    // Rounded up the same way as layoutRow's real height, then the spacing below a last piece is
    // added.
    return int(std::ceil(height)) + below;
}

std::unique_ptr<ReadingView::Row> TranscriptView::layoutRow(int index, int width) const
{
    const Part &part = m_rows[size_t(index)];
    const transcript::Turn &turn = m_turns[part.turn];
    const QString said = rowText(index);
    const bool first = part.from == 0;
    const QPalette pal = palette();
    auto row = std::make_unique<Row>();

    QTextCharFormat body;
    body.setForeground(primaryText(pal));
    QTextCharFormat time;
    time.setFont(timeFont());
    time.setForeground(secondaryText(pal));
    // The clock is empty for untimed turns; only the timed branches use it.
    const QString clock = turn.sec ? formatClock(*turn.sec) : QString();
    const QList<QTextLayout::FormatRange> bodyFormats{{0, int(said.size()), body}};

    qreal height = 0;
    if (!first) {
        // A later piece of a very long turn: its text alone, under the first.
        const qreal inset = turn.sec && !turn.who ? timeColumn + timeGap : 0;
        const qreal spacing = turn.who ? spokenSpacing : paragraphSpacing;
        row->pieces.resize(1);
        // The text is placed one spacing below the row top, and that spacing is counted in the
        // height.
        height = spacing + layoutText(row->pieces[0], said, bodyFont(), bodyFormats, {inset, spacing}, width - inset, spacing);
        row->textPiece = 0;
    } else if (turn.sec && turn.who) {
        QTextCharFormat name;
        name.setForeground(*turn.who == strings::speech::selfLabel ? primaryText(pal) : accentRed());
        const QString header = *turn.who + QStringLiteral("  ") + clock;
        // The clock starts after the name and two spaces. Example: a 2-character name puts it at
        // offset 2 + 2 = 4, the range the seek anchor covers.
        const int clockAt = int(turn.who->size()) + 2;
        row->pieces.resize(2);
        const qreal top = layoutText(row->pieces[0], header, nameFont(),
                                     {{0, clockAt, name}, {clockAt, int(clock.size()), time}}, {0, 0}, width, 0);
        // The body starts below the header's height plus headerGap, and the row height adds the
        // same offset.
        height = layoutText(row->pieces[1], said, bodyFont(), bodyFormats, {0, top + headerGap}, width,
                            spokenSpacing) +
                 top + headerGap;
        // The anchor covers only the clock's characters in the header piece, so the name is not a
        // link.
        row->anchors.append({0, clockAt, int(clock.size()), QStringLiteral("seek"), strings::components::playFromHere});
        // textPiece marks which piece holds the spoken text; the header in piece 0 does not.
        row->textPiece = 1;
    } else if (turn.sec) {
        row->pieces.resize(2);
        const qreal text = layoutText(row->pieces[1], said, bodyFont(), bodyFormats, {timeColumn + timeGap, 0},
                                      width - timeColumn - timeGap, paragraphSpacing);
        // The time sits on the first line's baseline.
        const QTextLine first = row->pieces[1].layout->lineAt(0);
        const QFontMetricsF timeMetrics(timeFont());
        // drop is the difference between the body's and the time font's ascents. Example: ascents
        // of 15 and 10 lower the clock by 5 so both baselines meet. A negative drop is clamped to
        // 0 below.
        const qreal drop = first.isValid() ? first.ascent() - timeMetrics.ascent() : 0;
        const qreal clockHeight = layoutText(row->pieces[0], clock, timeFont(), {{0, int(clock.size()), time}},
                                             {0, std::max<qreal>(0, drop)}, timeColumn + timeGap - 4, 0);
        // The row is as tall as the taller of the text and the lowered clock.
        height = std::max(text, clockHeight + std::max<qreal>(0, drop));
        row->anchors.append({0, 0, int(clock.size()), QStringLiteral("seek"), strings::components::playFromHere});
        row->textPiece = 1;
    } else {
        row->pieces.resize(1);
        height = layoutText(row->pieces[0], said, bodyFont(), bodyFormats, {0, 0}, width, paragraphSpacing);
        row->textPiece = 0;
    }
    row->height = int(std::ceil(height)) + (part.last ? rowSpacing : 0);
    return row;
}

void TranscriptView::anchorActivated(int row, const Anchor &)
{
    // Checks that the row is in range and that its turn is timed before reading the seconds.
    if (row < 0 || row >= int(m_rows.size()) || !m_turns[m_rows[size_t(row)].turn].sec)
        return;
    const double sec = *m_turns[m_rows[size_t(row)].turn].sec;
    // The callback is optional; the signal is emitted either way.
    if (m_onSeek)
        m_onSeek(sec);
    emit seekRequested(sec);
}

} // namespace harklog
