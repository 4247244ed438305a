#include "transcript_builder.h"

#include "speech_engine.h"
#include "speech_strings.h"

#include "common/text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace harklog::transcript {

namespace {

// Neither engine gives a start that is negative or not a number; should one
// come anyway, it counts as the very start rather than breaking the order.
double startOf(const TranscriptSegment &segment)
{
    return std::isfinite(segment.start) && segment.start > 0 ? segment.start : 0.0;
}

// A line of the transcript is always one turn: line breaks from an engine or
// an attendee's name become blanks.
QString oneLine(const QString &text)
{
    return text::singleLine(text);
}

constexpr double echoWindow = 3.0;
constexpr double echoOverlap = 0.7;

// The distinct characters of a text as views into it, sorted: cheaper to build
// and to intersect than a hash set of strings.
using CharacterViews = std::vector<QStringView>;

CharacterViews characterViews(const QString &text)
{
    CharacterViews out;
    if (text.isEmpty())
        return out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        out.push_back(QStringView(text).sliced(from, to - from));
        from = to;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool overlapsEnough(const CharacterViews &a, const CharacterViews &b)
{
    if (a.empty() || b.empty())
        return false;
    size_t shared = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return double(shared) / double(std::min(a.size(), b.size())) > echoOverlap;
}

struct Item {
    double start;
    const QString *label;
    const QString *text;
};

} // namespace

QString stamp(double seconds)
{
    const double clean = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 9.0e15) : 0.0;
    const auto whole = static_cast<long long>(clean);
    return QString::asprintf("[%02lld:%02lld] ", whole / 60, whole % 60);
}

QSet<QString> characterSet(const QString &text)
{
    QSet<QString> set;
    if (text.isEmpty())
        return set;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to != -1; to = finder.toNextBoundary()) {
        set.insert(text.mid(from, to - from));
        from = to;
    }
    return set;
}

QString dialogue(const TranscriptSegments &mine, const TranscriptSegments &theirs, const QString &otherLabel)
{
    // The other side's segments by time, so that each of the user's segments is
    // compared only with those less than three seconds away. Any match drops
    // it, so the order in which they are tried does not change the outcome.
    std::vector<qsizetype> byTime(theirs.size());
    std::iota(byTime.begin(), byTime.end(), 0);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](qsizetype a, qsizetype b) { return startOf(theirs[a]) < startOf(theirs[b]); });
    std::vector<double> theirStarts(byTime.size());
    for (size_t i = 0; i < byTime.size(); ++i)
        theirStarts[i] = startOf(theirs[byTime[i]]);
    std::vector<std::optional<CharacterViews>> theirSets(theirs.size());

    const QString self = strings::speech::selfLabel;
    const QString other = oneLine(otherLabel);
    std::vector<Item> items;
    items.reserve(mine.size() + theirs.size());
    for (const TranscriptSegment &segment : mine) {
        const double at = startOf(segment);
        const auto first = std::upper_bound(theirStarts.begin(), theirStarts.end(), at - echoWindow);
        std::optional<CharacterViews> mySet;
        bool echo = false;
        for (auto it = first; it != theirStarts.end() && *it < at + echoWindow && !echo; ++it) {
            if (std::abs(*it - at) >= echoWindow)
                continue;
            auto &theirSet = theirSets[byTime[it - theirStarts.begin()]];
            if (!theirSet)
                theirSet = characterViews(theirs[byTime[it - theirStarts.begin()]].text);
            if (!mySet)
                mySet = characterViews(segment.text);
            echo = overlapsEnough(*theirSet, *mySet);
        }
        if (!echo)
            items.push_back({at, &self, &segment.text});
    }
    for (const TranscriptSegment &segment : theirs)
        items.push_back({startOf(segment), &other, &segment.text});
    // Stable: at equal times the user's line comes before the other side's.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.start < b.start; });

    QString out;
    const QString *previous = nullptr;
    for (const Item &item : items) {
        if (previous && *previous == *item.label) {
            out += oneLine(*item.text);
        } else {
            if (previous)
                out += u'\n';
            out += stamp(item.start);
            out += *item.label;
            out += u'：';
            out += oneLine(*item.text);
        }
        previous = item.label;
    }
    return out;
}

QString paragraphs(const TranscriptSegments &segments)
{
    QStringList lines;
    std::optional<double> start;
    QString text;
    for (const TranscriptSegment &segment : segments) {
        const double at = startOf(segment);
        if (!start)
            start = at;
        text += oneLine(segment.text);
        const double elapsed = at - *start;
        const bool sentenceEnd = text.endsWith(u'。') || text.endsWith(u'？') || text.endsWith(u'?');
        if ((elapsed >= 30 && sentenceEnd) || elapsed >= 40) {
            lines << stamp(*start) + text;
            start.reset();
            text.clear();
        }
    }
    if (start && !text.isEmpty())
        lines << stamp(*start) + text;
    return lines.join(u'\n');
}

QCoro::Task<Result<QString>> transcribeTracks(Recording rec, ProgressFn progress, Transcriber transcriber)
{
    if (!transcriber)
        transcriber = &speech_engine::transcribe;
    const QStringList tracks = rec.tracks.value_or(QStringList{});
    // Both tracks are looked at before the long work starts: a track that is
    // not plainly a file of the library is never opened.
    std::optional<QString> systemFile, micFile;
    if (tracks.contains(systemTrack) && !(systemFile = rec.audioFile(systemTrack)))
        co_return speech_engine::makeError(strings::speech::audioOpenFailed);
    if (tracks.contains(micTrack) && !(micFile = rec.audioFile(micTrack)))
        co_return speech_engine::makeError(strings::speech::audioOpenFailed);
    TranscriptSegments theirs;
    TranscriptSegments mine;
    if (systemFile) {
        if (progress)
            progress(strings::speech::transcribingOther);
        Result<TranscriptSegments> result = co_await transcriber(*systemFile, progress);
        if (!result)
            co_return result.error();
        theirs = std::move(result).value();
    }
    if (micFile) {
        if (progress)
            progress(strings::speech::transcribingSelf);
        Result<TranscriptSegments> result = co_await transcriber(*micFile, progress);
        if (!result)
            co_return result.error();
        mine = std::move(result).value();
    }
    co_return dialogue(mine, theirs, rec.otherSpeakerLabel());
}

} // namespace harklog::transcript
