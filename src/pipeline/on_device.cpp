/*
 * Summarises a transcript and suggests tags with the local model, and turns its availability into
 * a message to show. A summary cuts the transcript into grapheme pieces with chunks(). One piece
 * is answered directly with the template, while several are each reduced to bullet points and then
 * merged in a final pass. Both coroutines ask LocalModel for a fresh state before calling it.
 */
#include "on_device.h"

#include "summary_strings.h"
#include "summary_templates.h"

#include "common/text.h"
#include "platform/llm/local_model.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace harklog {

namespace S = strings::summary;
using llm::Availability;
using llm::LocalModel;

static std::optional<QString> reasonFor(Availability a)
{
    switch (a) {
    case Availability::Available:
        return std::nullopt;
    case Availability::NotLoopback:
        return S::modelNotAllowed;
    case Availability::NoServer:
        return S::modelServerOff;
    case Availability::NoModel:
    case Availability::Unknown: // first answer still on its way
        return S::modelNotReady;
    case Availability::Other:
        break;
    }
    return S::modelOther;
}

std::optional<QString> onDeviceAIUnavailableReason()
{
    return reasonFor(LocalModel::instance().availability());
}

QStringList chunks(const QString &text, int size)
{
    QStringList pieces;
    if (text.isEmpty() || size <= 0)
        return pieces;
    // Counts grapheme clusters, not UTF-16 units, so a cut never splits a surrogate pair or a
    // letter from its combining mark; five graphemes with size 2 cut at 2 and 4, giving pieces of
    // 2, 2 and 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    int count = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        if (++count == size) {
            pieces << text.mid(start, next - start);
            start = next;
            count = 0;
        }
    }
    // Adds the shorter tail; when the count ends exactly on a cut, start already equals the size
    // and nothing is added.
    if (start < text.size())
        pieces << text.mid(start);
    return pieces;
}

QCoro::Task<Result<QString>> summarizeOnDevice(QString transcript, QString templateName, QString context,
                                               std::function<void(QString)> progress)
{
    // Ask afresh: the cached state may be a minute old.
    if (const auto reason = reasonFor(co_await LocalModel::instance().check()))
        co_return Error{domains::quorvix, 1, *reason};

    const QStringList pieces = chunks(transcript, 1200);
    const qsizetype n = pieces.size();
    const QString body = templateBody(templateName);
    // The final pass counts as one more step: three pieces report 1/4, 2/4, 3/4, then the final
    // text.
    const qsizetype total = n > 1 ? n + 1 : n;
    QStringList partials;
    for (qsizetype k = 1; k <= n; ++k) {
        if (progress)
            progress(S::progressStep + QString::number(k) + u'/' + QString::number(total));
        // A single piece gets the context and template at once; several pieces get only a numbered
        // bullet-point request, and the template waits for the merge.
        const QString prompt = n == 1
            ? S::singlePieceHead + context + QStringLiteral("\n\n") + body + S::materialSeparator + pieces[k - 1]
            : S::pieceHead.arg(k).arg(n) + pieces[k - 1];
        auto answer = co_await LocalModel::instance().respond(S::summaryInstructions, prompt);
        if (!answer.ok())
            co_return answer.error();
        if (n == 1)
            co_return answer.value();
        partials << answer.value();
    }
    if (progress)
        progress(S::progressFinal);
    const QString prompt = S::finalPassHead + context + QStringLiteral("\n\n") + body + S::materialSeparator
        + partials.join(QStringLiteral("\n\n"));
    co_return co_await LocalModel::instance().respond(S::summaryInstructions, prompt);
}

// Decoration a model puts around a tag: hash, corner brackets, middle dot, hyphen, tab, or any
// space separator, the full-width space included.
static bool isTagEdge(QChar c)
{
    return c == u'#' || c == u'「' || c == u'」' || c == u'・' || c == u'-' || c == u'\t'
        || c.category() == QChar::Separator_Space;
}

QStringList tagsFromAnswer(const QString &answer, const QStringList &existing)
{
    static const QRegularExpression separators(QStringLiteral("[、,，\\n]"));
    QStringList kept;
    for (const QString &raw : answer.split(separators)) {
        QString part = raw.trimmed();
        qsizetype begin = 0, end = part.size();
        while (begin < end && isTagEdge(part.at(begin)))
            ++begin;
        while (end > begin && isTagEdge(part.at(end - 1)))
            --end;
        part = part.mid(begin, end - begin);
        if (part.isEmpty() || text::graphemeCount(part) > 20 || S::tagStopWords.contains(part))
            continue;
        const qsizetype partLength = text::graphemeCount(part);
        // Reuses an existing tag's spelling when it equals the part or when, both being at least
        // two graphemes long, one contains the other, so "price" becomes an existing "price
        // talks"; one-grapheme parts match only exactly.
        for (const QString &tag : existing) {
            if (tag == part
                || (partLength >= 2 && text::graphemeCount(tag) >= 2 && (tag.contains(part) || part.contains(tag)))) {
                part = tag;
                break;
            }
        }
        // Matching can map two parts onto one existing tag, so duplicates are dropped before the
        // three-tag cap counts.
        if (!kept.contains(part))
            kept << part;
        if (kept.size() == 3)
            break;
    }
    return kept;
}

QCoro::Task<QStringList> suggestTags(QString summary, QStringList existing)
{
    if (co_await LocalModel::instance().check() != Availability::Available)
        co_return QStringList();
    const auto answer = co_await LocalModel::instance().respond(
        S::tagInstructions, S::tagHead + text::graphemePrefix(summary, 3000));
    if (!answer.ok())
        co_return QStringList();
    co_return tagsFromAnswer(answer.value(), existing);
}

} // namespace harklog
