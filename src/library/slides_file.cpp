/*
 * Turns a list of Slide values into the bytes of a recording's "slides.json" and back, and reads
 * or writes that file. encode builds the JSON by hand with the keys in the fixed order file,
 * second, text; decode parses it with QJsonDocument and rejects the whole file on any bad entry.
 * read bounds the read to the folder holding the recording folder and to slidesLimit, checks
 * UTF-8, then decodes; write replaces the file atomically. secondFromName stands apart, parsing
 * the seconds out of a picture name.
 */
#include "slides_file.h"
#include "recording_files.h"

#include "common/fileio.h"
#include "common/json.h"
#include "common/text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace harklog::slides {

// Lone surrogates would not survive UTF-8; recognition output is already decoded
// with replacement characters, this catches the rest.
static QString validUnicode(const QString &s)
{
    // A round trip through UTF-8: a lone surrogate becomes a replacement character, and valid text
    // comes back unchanged.
    return QString::fromUtf8(s.toUtf8());
}

QByteArray encode(const QList<Slide> &list)
{
    // Built by hand so the output is compact and its keys keep this order; json::string gives each
    // quoted value.
    QByteArray out("[");
    bool first = true;
    for (const Slide &slide : list) {
        // A comma goes before every entry but the first; an empty list leaves just "[]".
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"file\":");
        out.append(json::string(validUnicode(slide.file)));
        out.append(",\"second\":");
        out.append(QByteArray::number(slide.second));
        out.append(",\"text\":");
        out.append(json::string(validUnicode(slide.text)));
        out.append('}');
    }
    out.append(']');
    return out;
}

std::optional<QList<Slide>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<Slide> list;
    for (const QJsonValue &entry : doc.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject o = entry.toObject();
        const QJsonValue file = o.value(QLatin1String("file"));
        const QJsonValue second = o.value(QLatin1String("second"));
        const QJsonValue text = o.value(QLatin1String("text"));
        // Qt reports every JSON number as a double, so "second" is checked as an integer next.
        if (!file.isString() || !second.isDouble() || !text.isString())
            return std::nullopt;
        const double s = second.toDouble();
        // Only whole numbers within int range pass: 12.5 or 3e9 reject the file, while 12.0 is
        // accepted as 12.
        if (std::trunc(s) != s || s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max())
            return std::nullopt;
        // The name is joined to the folder's path by every reader.
        if (!text::isSinglePathComponent(file.toString()) || file.toString().contains(u'\\'))
            return std::nullopt;
        list.append(Slide{file.toString(), int(s), text.toString()});
    }
    return list;
}

Result<void> write(const QString &recordingFolder, const QList<Slide> &list)
{
    return fileio::writeAtomically(QDir(recordingFolder).filePath(QStringLiteral("slides.json")), encode(list));
}

std::optional<QList<Slide>> read(const QString &recordingFolder)
{
    // Within the folder that holds the recording (the recordings root), and
    // within a size no real meeting's slides come near.
    const QString holder = fileio::canonicalPath(QFileInfo(recordingFolder).absolutePath());
    const auto bytes = fileio::readBytes(QDir(recordingFolder).filePath(QStringLiteral("slides.json")),
                                         recording_files::slidesLimit, holder);
    // Invalid UTF-8 is refused before JSON parsing.
    if (!bytes || !text::isValidUtf8(*bytes))
        return std::nullopt;
    return decode(*bytes);
}

int secondFromName(const QString &name)
{
    // SkipEmptyParts drops empty pieces, so "a__12.jpg" still ends with "12.jpg" and a trailing
    // "_" adds no empty last piece.
    const QStringList pieces = name.split(u'_', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    QString rest = pieces.last();
    // Every ".jpg" in the piece is removed, so "00412.jpg" becomes "00412".
    rest.remove(QStringLiteral(".jpg"));
    // An optional sign, then ASCII digits only.
    qsizetype i = 0;
    if (i < rest.size() && (rest[i] == u'+' || rest[i] == u'-'))
        ++i;
    // An empty piece or a bare sign gives 0.
    if (i == rest.size())
        return 0;
    // Only ASCII digits may follow the sign, so surrounding whitespace, which toInt alone would
    // accept, gives 0.
    for (qsizetype j = i; j < rest.size(); ++j) {
        if (rest[j] < u'0' || rest[j] > u'9')
            return 0;
    }
    bool ok = false;
    const int value = rest.toInt(&ok, 10);
    // A value beyond int range makes toInt fail, so "99999999999" gives 0.
    return ok ? value : 0;
}

} // namespace harklog::slides
