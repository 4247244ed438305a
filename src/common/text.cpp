/*
 * Text helpers shared across the program: counting and cutting by grapheme cluster through
 * QTextBoundaryFinder, trimming and flattening outside values, checking path components and UTF-8,
 * and writing UUIDs. Each function stands alone and keeps no state.
 */
#include "text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace harklog::text {

qsizetype graphemeCount(QStringView s)
{
    if (s.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    qsizetype count = 0;
    // Each step moves to the end of the next cluster, so the count equals the clusters: "ab" gives
    // boundaries 1 and 2, then -1, so 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(QStringView s, qsizetype n)
{
    if (n <= 0 || s.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // With fewer than n clusters, end stays at the last boundary, which is the whole string.
        if (next == -1)
            break;
        end = next;
    }
    return s.first(end).toString();
}

QString graphemePrefix(QStringView s, qsizetype n, qsizetype maxUnits)
{
    if (n <= 0 || maxUnits <= 0 || s.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // A cluster that would pass maxUnits is left out whole: "a👍b" with n = 3 and maxUnits = 3
        // has cluster ends 1, 3 and 4, so the cut is at 3, giving "a👍".
        if (next == -1 || next > maxUnits)
            break;
        end = next;
    }
    return s.first(end).toString();
}

QString trimmedWhitespace(const QString &s)
{
    return s.trimmed();
}

static bool isBlank(QChar c, bool unicodeSpaces)
{
    if (c == u' ' || c == u'\t')
        return true;
    return unicodeSpaces && c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &s, bool unicodeSpaces)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin), unicodeSpaces))
        ++begin;
    while (end > begin && isBlank(s.at(end - 1), unicodeSpaces))
        --end;
    return s.mid(begin, end - begin);
}

QString singleLine(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const auto cat = c.category();
        // Tab, CR and LF are Other_Control. Each character is replaced one for one, so the length
        // never changes.
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            c = u' ';
    }
    return out;
}

bool isSinglePathComponent(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(QChar(0));
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isValidUtf8(QByteArrayView bytes)
{
    return decodeUtf8(bytes).has_value();
}

QString bidiIsolated(const QString &s)
{
    return QChar(0x2068) + s + QChar(0x2069);
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidText()
{
    return uuidText(QUuid::createUuid());
}

} // namespace harklog::text
