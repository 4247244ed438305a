/*
 * Builds the Markdown export of one recording and the file name proposed for it. markdownExport
 * appends the heading, the date and length line, then the summary and transcript sections only
 * when their text is non-empty, and returns the whole as UTF-8. exportFileName starts from the
 * title, or the id when the title is empty, and keeps the result one file name within 255 bytes
 * including ".md".
 */
#include "markdown_export.h"

#include "library_strings.h"

#include "common/format.h"
#include "common/text.h"
#include "common/time.h"

#include <QTextBoundaryFinder>

namespace harklog {

QByteArray markdownExport(const QString &title, const Recording &recording, const QString &templateName,
                          const QString &summary, const QString &transcript)
{
    namespace S = strings::library;
    QString out = QStringLiteral("# ") + title + QStringLiteral("\n\n");
    // The date is formatted from the "yMMMdjm" skeleton, and a middle dot joins it to the
    // duration.
    out += timeutil::formatJapaneseSkeleton(recording.date, QStringLiteral("yMMMdjm")) + u'・' +
           formatDurationJapanese(recording.duration) + u'\n';
    // The template's name sits between the summary head and tail. Each section opens with a blank
    // line.
    if (!summary.isEmpty())
        out += u'\n' + S::exportSummaryHead + templateName + S::exportSummaryTail + QStringLiteral("\n\n") + summary + u'\n';
    if (!transcript.isEmpty())
        out += u'\n' + S::exportTranscriptHead + QStringLiteral("\n\n") + transcript + u'\n';
    return out.toUtf8();
}

QString exportFileName(const QString &title, const QString &id)
{
    const QString suffix = QStringLiteral(".md");
    QString name = title.isEmpty() ? id : title;
    // A slash would name a folder; a leading dot would hide the file.
    name.replace(u'/', u'／');
    if (name.startsWith(u'.'))
        name.replace(0, 1, u'．');

    constexpr qsizetype maxNameBytes = 255;
    // The budget is 255 minus the suffix's 3 bytes, so 252 bytes. For example, a title of 100
    // three-byte characters is 300 bytes, and it is cut to 84 characters, which is 252 bytes.
    const qsizetype budget = maxNameBytes - suffix.toUtf8().size();
    if (name.toUtf8().size() > budget) {
        // Cut between characters, never inside one.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
        qsizetype end = 0;
        qsizetype bytes = 0;
        qsizetype start = 0;
        while (true) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1)
                break;
            // Each grapheme cluster is measured in UTF-8 bytes. A cluster that does not fit stops
            // the loop before `end` moves past it.
            const qsizetype size = QStringView(name).sliced(start, next - start).toUtf8().size();
            if (bytes + size > budget)
                break;
            bytes += size;
            end = start = next;
        }
        name.truncate(end);
    }
    return name + suffix;
}

} // namespace harklog
