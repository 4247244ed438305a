#include "transcript_model.h"

#include <QRegularExpression>

#include <limits>

namespace harklog::transcript {

namespace {

// "(*ANY)": "." and "$" treat every line break (a CR too) as ICU does; with
// Unicode properties "\s" also skips the ideographic space after "]".
const QRegularExpression &speakerPattern()
{
    static const QRegularExpression re(QStringLiteral("(*ANY)^\\[(\\d+):(\\d{2})\\]\\s*([^：:\\s]{1,20})[：:](.*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &timedPattern()
{
    static const QRegularExpression re(QStringLiteral("(*ANY)^\\[(\\d+):(\\d{2})\\]\\s*(.*)$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool asciiDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

// Digits read as a real; a hand-edited stamp of any length stays finite.
double decimal(QStringView digits)
{
    double value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return std::min(value, std::numeric_limits<double>::max());
}

std::optional<double> seconds(const QRegularExpressionMatch &m)
{
    const QStringView minutes = m.capturedView(1);
    const QStringView secs = m.capturedView(2);
    if (!asciiDigits(minutes) || !asciiDigits(secs))
        return std::nullopt;
    return std::min(decimal(minutes) * 60 + decimal(secs), std::numeric_limits<double>::max());
}

void appendSentences(const QString &line, QList<Turn> &turns)
{
    QStringList pieces;
    for (const QString &piece : line.split(u'。')) {
        // Line breaks count with the blanks: a CR left by a CRLF file is no sentence.
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    for (qsizetype i = 0; i < pieces.size(); i += 3) {
        QString text;
        for (qsizetype j = i; j < std::min(i + 3, pieces.size()); ++j)
            text += pieces[j] + u'。';
        turns.append({std::nullopt, std::nullopt, text});
    }
}

} // namespace

QList<Turn> parse(const QString &text)
{
    QList<Turn> turns;
    for (const QString &line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch speaker = speakerPattern().match(line);
        if (speaker.hasMatch()) {
            if (const auto sec = seconds(speaker)) {
                turns.append({sec, speaker.captured(3), speaker.captured(4)});
                continue;
            }
        }
        const QRegularExpressionMatch timed = timedPattern().match(line);
        if (timed.hasMatch()) {
            if (const auto sec = seconds(timed)) {
                turns.append({sec, std::nullopt, timed.captured(3)});
                continue;
            }
        }
        appendSentences(line, turns);
    }
    return turns;
}

} // namespace harklog::transcript
