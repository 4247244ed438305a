/*
 * Answers JSON-RPC messages for four read-only tools over a folder of recordings. handleLine
 * parses one input line, either an object or a batch, and gives every message in it one shared
 * Request. handleMessage then answers initialize, ping, tools/list and tools/call. A tool call
 * goes through the tools() table to a handler that checks its arguments against the declared
 * schema, reads recordings through recording_files, and returns indented JSON as text. Request
 * caches the folder scan and a bitmask of each recording's known files, so a listing opens each
 * folder once. Bad arguments come back as tool results with isError set; protocol faults come back
 * as JSON-RPC error objects.
 */
#include "mcp_server.h"
#include "mcp_strings.h"

#include "common/fileio.h"
#include "common/text.h"
#include "common/time.h"
#include "library/recording.h"
#include "library/recording_files.h"
#include "library/summary_names.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <variant>

namespace harklog::mcp {

// What one input line may need, made at most once for it: the recordings, and
// which of each recording's known files are there.
struct Request {
    // A reference: the Request must not outlive the string it was built from. It must also stay
    // declared first, since canonicalRoot's initializer reads it.
    const QString &root;
    std::optional<QList<Recording>> listing;
    // May be empty; presentFiles then skips the directory listing and checks each file by path.
    QString canonicalRoot = fileio::canonicalPath(root);
    // A quint32 mask, so bit positions only exist for the first 32 entries of knownFiles().
    QHash<QString, quint32> files; // by id: bit i set when knownFiles()[i] is there
    // Opened lazily by the first presentFiles call and closed in the destructor. Copying is
    // deleted so the descriptor is never closed twice.
    int rootFd = -1;

    explicit Request(const QString &recordingsRoot) : root(recordingsRoot) {}
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;
    ~Request()
    {
        if (rootFd >= 0)
            ::close(rootFd);
    }

    // The scan runs at most once per Request, so the messages of one batch share it, while the
    // next line sees the disk afresh.
    const QList<Recording> &recordings()
    {
        if (!listing)
            listing = recording_files::scan(root);
        return *listing;
    }

    // The files a tool may name: "transcript.txt", then each template's summary.
    static const QStringList &knownFiles()
    {
        // Built once per process: transcript.txt at index 0, then one summary file per template in
        // summaryTemplateNames order. These indices are the bit positions in files.
        static const QStringList names = [] {
            QStringList n{QStringLiteral("transcript.txt")};
            for (const QString &t : summaryTemplateNames)
                n << summaryFileName(t);
            return n;
        }();
        return names;
    }

    bool has(const QString &id, const QString &name)
    {
        // Callers pass only names from knownFiles().
        const qsizetype i = knownFiles().indexOf(name);
        Q_ASSERT(i >= 0);
        return presentFiles(id) & (quint32(1) << i);
    }

private:
    // One listing of the recording's folder stands for a look-up per file. A
    // folder opened without following a link lies inside the root, and so does
    // every regular file in it; a linked folder or file gets the full check of
    // its real path.
    quint32 presentFiles(const QString &id)
    {
        // Results are cached per id for the rest of this input line, including a mask of zero.
        if (const auto found = files.constFind(id); found != files.cend())
            return *found;
        // Encoded once so that entries from readdir can be compared byte for byte.
        static const QList<QByteArray> encoded = [] {
            QList<QByteArray> e;
            for (const QString &name : knownFiles())
                e << QFile::encodeName(name);
            return e;
        }();
        // The fallback: a full per-file check against the canonical root.
        const auto check = [&](qsizetype i) {
            return recording_files::hasFile(root, id, knownFiles()[i], canonicalRoot);
        };
        quint32 present = 0;
        if (rootFd < 0 && !canonicalRoot.isEmpty())
            rootFd = ::open(QFile::encodeName(canonicalRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Only an id that is a single path component is opened under the root. O_NOFOLLOW makes a
        // linked folder fail to open, which sends it down the per-file path.
        const int folderFd = rootFd < 0 || !text::isSinglePathComponent(id)
            ? -1
            : ::openat(rootFd, QFile::encodeName(id).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // On success, fdopendir takes over folderFd and closedir closes it, which is why only the
        // else branch closes the descriptor itself.
        if (DIR *dir = folderFd < 0 ? nullptr : ::fdopendir(folderFd)) {
            while (const dirent *e = ::readdir(dir)) {
                // fromRawData wraps the entry name without copying it.
                const qsizetype i = encoded.indexOf(QByteArray::fromRawData(e->d_name, qsizetype(std::strlen(e->d_name))));
                if (i < 0)
                    continue;
                // Regular files count at once. Links, and entries whose type the filesystem does
                // not report, get the full check. Directories and other types are skipped.
                if (e->d_type == DT_REG || ((e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) && check(i)))
                    present |= quint32(1) << i;
            }
            ::closedir(dir);
        } else {
            // The folder was opened but fdopendir failed, so the descriptor is still this code's
            // to close.
            if (folderFd >= 0)
                ::close(folderFd);
            // Without a listing, each known file gets its own full check.
            for (qsizetype i = 0; i < knownFiles().size(); ++i) {
                if (check(i))
                    present |= quint32(1) << i;
            }
        }
        files.insert(id, present);
        return present;
    }
};

namespace {

const QString serverName = QStringLiteral("quorvix");
const QString serverVersion = QStringLiteral("0.1.0");
// Order matters: the last entry is offered when a client asks for a version not listed here.
const QStringList knownVersions = {QStringLiteral("2024-11-05"), QStringLiteral("2025-03-26"),
                                   QStringLiteral("2025-06-18")};

namespace S = strings::mcp;
using S::needId;
using S::needQuery;
using S::noSuchRecording;
using S::noSummary;
using S::noTranscript;
using S::unreadableSummary;
using S::unreadableTranscript;

QString needLimit(int fallback)
{
    // The fallback is substituted into the message, so it names the default the client left out.
    return S::needLimit.arg(fallback);
}

QString needTemplate()
{
    // The message lists every valid template name.
    return S::needTemplate + summaryTemplateNames.join(S::listSeparator) + S::listEnd;
}

QString missingSummary(const QString &wanted, const QStringList &available)
{
    return S::missingSummaryOpen + wanted + S::missingSummaryClose + available.join(S::listSeparator) + S::listEnd;
}

// ---- results ----

QString toolText(const QJsonValue &value)
{
    // Arrays and objects both come out as indented JSON; any other value becomes an empty object.
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
}

// Largest text of one tool result, in UTF-8 bytes. With the escaping of the
// reply around it, a line stays well under what stdio clients take in one
// message (the official client drops the connection at 10 MB).
constexpr qsizetype maxAnswerBytes = qsizetype(4) << 20;

QJsonObject result(const QString &text, bool isError = false)
{
    // One UTF-16 unit takes at most 3 UTF-8 bytes, so a text of at most 4 MiB / 3 = 1,398,101
    // units cannot exceed the limit and is not converted. Error texts skip the check, which also
    // stops the recursive call from looping.
    if (!isError && text.size() > maxAnswerBytes / 3 && text.toUtf8().size() > maxAnswerBytes)
        return result(S::answerTooLarge, true);
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    // An MCP tool result with a single text item.
    return {{QStringLiteral("content"), QJsonArray{content}}, {QStringLiteral("isError"), isError}};
}

QJsonObject error(const QString &text)
{
    return result(text, true);
}

// ---- arguments, held to the declared schema ----

// Most entries one call returns: an answer stays a few megabytes at most
// however large the library, and a model reads further with "offset".
constexpr qsizetype maxLimit = 200;

// A whole number argument of at least `least`: absent gives `fallback`;
// anything else is refused (absent result).
std::optional<qsizetype> wholeNumberOf(const QJsonObject &args, const QString &key, qsizetype fallback, int least)
{
    const QJsonValue v = args.value(key);
    // Only a missing key takes the fallback; an explicit null is refused below.
    if (v.isUndefined())
        return fallback;
    const double d = v.toDouble(0);
    // 3 and 3.0 pass, while 2.5, "3", NaN, infinity and values below least are refused.
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || d < least)
        return std::nullopt;
    // Capped at 1e15 so that very large doubles still convert into qsizetype's range.
    return qsizetype(std::min(d, 1e15));
}

// The "limit" argument, at most maxLimit: a larger one asks for all there is.
std::optional<qsizetype> limitOf(const QJsonObject &args, int fallback)
{
    const auto limit = wholeNumberOf(args, QStringLiteral("limit"), fallback, 1);
    if (!limit)
        return std::nullopt;
    // A limit of 0 is refused, and 500 becomes 200.
    return std::min(*limit, maxLimit);
}

// Text tools return at most this many UTF-16 units a call ("limit"). The
// default part stays within what a model client takes as one tool result
// (the `claude` tool refuses results of more than about 25,000 tokens).
constexpr qsizetype defaultTextLimit = 10000;
// A ceiling per call that a larger "limit" cannot raise.
constexpr qsizetype maxTextLimit = 200000;

std::optional<QString> nonEmptyString(const QJsonObject &args, const QString &key)
{
    const QJsonValue v = args.value(key);
    // A string of blanks alone is refused, but the value is returned untrimmed; callers trim it.
    if (!v.isString() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return v.toString();
}

// ---- what the tools say about a recording ----

QStringList summaryNames(Request &request, const Recording &r)
{
    QStringList names;
    // Listed in template order, and only those whose summary file is present.
    for (const QString &t : summaryTemplateNames) {
        if (request.has(r.id, summaryFileName(t)))
            names << t;
    }
    return names;
}

// What info.json says about a recording goes out clipped: a title or a list
// of attendees a megabyte long must not make every listing that size.
constexpr qsizetype maxFieldChars = 200;
constexpr qsizetype maxFieldItems = 20;

QString clipped(const QString &value)
{
    // Counted in UTF-16 units.
    if (value.size() <= maxFieldChars)
        return value;
    // Cut by text::graphemePrefix with both bounds at maxFieldChars, then marked with an ellipsis.
    return text::graphemePrefix(value, maxFieldChars, maxFieldChars) + QStringLiteral("…");
}

QJsonArray clippedList(const QStringList &values)
{
    QJsonArray out;
    // Keeps at most 20 items and adds one "…" entry for the rest: 25 attendees give 21 entries.
    for (qsizetype i = 0; i < std::min(values.size(), maxFieldItems); ++i)
        out.append(clipped(values[i]));
    if (values.size() > maxFieldItems)
        out.append(QStringLiteral("…"));
    return out;
}

QJsonObject header(const Recording &r)
{
    const QDateTime local = r.date.toLocalTime();
    // dateISO carries the machine's local offset for that instant, for example +09:00 in Tokyo.
    return {{QStringLiteral("id"), r.id},
            {QStringLiteral("title"), clipped(r.title)},
            {QStringLiteral("date"),
             timeutil::formatJapanese(r.date, timeutil::DateStyle::Long, timeutil::DateStyle::Short)},
            {QStringLiteral("dateISO"), r.date.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate)}};
}

QJsonObject listing(Request &request, const Recording &r)
{
    QJsonObject o = header(r);
    // Seconds, rounded to the nearest whole number.
    o.insert(QStringLiteral("durationSeconds"), qRound64(r.duration));
    if (r.calendarTitle)
        o.insert(QStringLiteral("calendarTitle"), clipped(*r.calendarTitle));
    if (r.attendees)
        o.insert(QStringLiteral("attendees"), clippedList(*r.attendees));
    if (r.tags)
        o.insert(QStringLiteral("tags"), clippedList(*r.tags));
    if (r.group)
        o.insert(QStringLiteral("folder"), clipped(*r.group));
    o.insert(QStringLiteral("summaries"), QJsonArray::fromStringList(summaryNames(request, r)));
    // Both flags come from the cached bitmask, so a listing makes no further file look-ups.
    o.insert(QStringLiteral("hasTranscript"), request.has(r.id, QStringLiteral("transcript.txt")));
    return o;
}

// A short piece of `line` around the first match, cut on character boundaries.
QString snippet(const QString &line, qsizetype at, qsizetype matchLength)
{
    const qsizetype before = 60, width = 160;
    // Short lines are returned whole: up to 160 units, or up to 640 units when they hold at most
    // 160 graphemes.
    if (line.size() <= width || (line.size() <= 4 * width && text::graphemeCount(line) <= width))
        return line;
    // Starts 60 units before the match, or at 0. Stepping back off a low surrogate keeps a
    // surrogate pair whole.
    qsizetype start = std::max<qsizetype>(0, at - before);
    while (start > 0 && line.at(start).isLowSurrogate())
        --start;
    const QString rest = line.mid(start);
    // Bounded in code units too: one character may carry any number of marks.
    const qsizetype wanted = std::max<qsizetype>(width, at - start + matchLength);
    // The second bound caps the code units taken, at four per wanted grapheme.
    QString out = text::graphemePrefix(rest, wanted, 4 * wanted);
    // The ellipses mark a cut at either end.
    if (start > 0)
        out.prepend(QStringLiteral("…"));
    if (out.size() < rest.size())
        out.append(QStringLiteral("…"));
    return out;
}

// Where `query` occurs in one recording: the fields and up to five snippets.
struct Matches {
    QStringList fields;
    QJsonArray snippets;

    void look(const QString &field, const QString &value, const QString &query)
    {
        // The whole field is checked first. A match still lists the field after the snippet cap is
        // reached.
        if (!value.contains(query, Qt::CaseInsensitive))
            return;
        fields << field;
        // Only the first match in each line gives a snippet, and the cap of five is shared by all
        // fields of the recording.
        for (const QString &line : value.split(u'\n')) {
            if (snippets.size() >= 5)
                break;
            const qsizetype at = line.indexOf(query, 0, Qt::CaseInsensitive);
            if (at >= 0)
                snippets.append(QJsonObject{{QStringLiteral("in"), field},
                                            {QStringLiteral("text"), snippet(line, at, query.size())}});
        }
    }
};

Matches search(const Request &request, const Recording &r, const QString &query)
{
    // Each read is capped at recording_files::textLimit. A missing or unreadable file reads as
    // empty and so never matches.
    const auto file = [&](const QString &name) {
        return recording_files::readText(request.root, r.id, name, recording_files::textLimit, request.canonicalRoot)
            .value_or(QString());
    };
    Matches m;
    // The order of these calls fixes the order of matchedIn and which fields' snippets fill the
    // five places first.
    m.look(QStringLiteral("title"), r.title, query);
    m.look(QStringLiteral("calendarTitle"), r.calendarTitle.value_or(QString()), query);
    m.look(QStringLiteral("attendees"), r.attendees.value_or(QStringList()).join(u'\n'), query);
    m.look(QStringLiteral("tags"), r.tags.value_or(QStringList()).join(u'\n'), query);
    m.look(QStringLiteral("folder"), r.group.value_or(QString()), query);
    m.look(QStringLiteral("memo"), file(QStringLiteral("memo.txt")), query);
    m.look(QStringLiteral("transcript"), file(QStringLiteral("transcript.txt")), query);
    for (const QString &t : summaryTemplateNames)
        m.look(QStringLiteral("summary:") + t, file(summaryFileName(t)), query);
    return m;
}

// ---- the four tools ----

QJsonObject listRecordings(Request &request, const QJsonObject &args)
{
    const auto limit = limitOf(args, 50);
    if (!limit)
        return error(needLimit(50));
    const auto offset = wholeNumberOf(args, QStringLiteral("offset"), 0, 0);
    if (!offset)
        return error(S::needOffset);
    const QList<Recording> &all = request.recordings();
    QJsonArray out;
    // An offset past the end gives an empty list, not an error. With 120 recordings, offset 100
    // and limit 50, entries 100 to 119 are returned.
    for (qsizetype i = std::min(*offset, all.size()), end = std::min(i + *limit, all.size()); i < end; ++i)
        out.append(listing(request, all[i]));
    return result(toolText(out));
}

QJsonObject searchRecordings(Request &request, const QJsonObject &args)
{
    const auto query = nonEmptyString(args, QStringLiteral("query"));
    if (!query)
        return error(needQuery);
    const auto limit = limitOf(args, 20);
    if (!limit)
        return error(needLimit(20));
    // Surrounding blanks are trimmed, so the search text differs from the raw argument.
    const QString wanted = query->trimmed();
    QJsonArray out;
    for (const Recording &r : request.recordings()) {
        // Checked before searching, so once the limit is reached no further recording's files are
        // read.
        if (out.size() >= *limit)
            break;
        const Matches m = search(request, r, wanted);
        if (m.fields.isEmpty())
            continue;
        QJsonObject o = header(r);
        o.insert(QStringLiteral("matchedIn"), QJsonArray::fromStringList(m.fields));
        o.insert(QStringLiteral("snippets"), m.snippets);
        out.append(o);
    }
    return result(toolText(out));
}

// One part of a long text: from "offset" at most "limit" units, ended after
// a line break when one falls in its second half, never inside a character's
// surrogate pair. The reader goes on from "nextOffset".
struct Part {
    qsizetype offset = 0;
    qsizetype end = 0;
};

// Returns either the range to send or the tool error for a bad argument.
std::variant<Part, QJsonObject> partOf(const QJsonObject &args, qsizetype total)
{
    const auto limit = wholeNumberOf(args, QStringLiteral("limit"), defaultTextLimit, 1);
    if (!limit)
        return error(needLimit(int(defaultTextLimit)));
    const auto offset = wholeNumberOf(args, QStringLiteral("offset"), 0, 0);
    if (!offset)
        return error(S::needOffset);
    Part part;
    part.offset = std::min(*offset, total);
    // Clamped three ways: a text of 25,000 units with offset 0 and the default limit gives end
    // 10,000.
    part.end = part.offset + std::min({*limit, maxTextLimit, total - part.offset});
    return part;
}

void insertPart(QJsonObject &o, const QString &key, const QString &text, Part part)
{
    // True only at a position strictly inside the text that holds a low surrogate.
    const auto lowSurrogateAt = [&](qsizetype i) { return i > 0 && i < text.size() && text.at(i).isLowSurrogate(); };
    // Moving back one unit makes the part start at the whole pair, and the reported offset shows
    // the move.
    if (lowSurrogateAt(part.offset))
        --part.offset;
    if (part.end < text.size()) {
        const qsizetype lineEnd = text.lastIndexOf(u'\n', part.end - 1);
        // The break is used only if it falls in the second half. With offset 0 and end 10,000, a
        // newline at 7,000 gives end 7,001, while one at 3,000 is ignored.
        if (lineEnd >= part.offset + (part.end - part.offset) / 2)
            part.end = lineEnd + 1;
        else if (lowSurrogateAt(part.end))
            part.end += part.end - 1 > part.offset ? -1 : 1; // the pair stays whole
    }
    o.insert(key, text.mid(part.offset, part.end - part.offset));
    o.insert(QStringLiteral("offset"), part.offset);
    o.insert(QStringLiteral("totalLength"), text.size());
    // nextOffset appears only while text remains, so its absence tells the reader the end is
    // reached.
    if (part.end < text.size())
        o.insert(QStringLiteral("nextOffset"), part.end);
}

// The recording an "id" argument names, or the tool error to give instead.
std::variant<Recording, QJsonObject> recordingOf(const Request &request, const QJsonObject &args)
{
    const QJsonValue id = args.value(QStringLiteral("id"));
    // The recording is loaded by id here, not looked up in the Request's scan.
    if (!id.isString() || id.toString().isEmpty())
        return error(needId);
    auto record = recording_files::load(request.root, id.toString());
    if (!record)
        return error(noSuchRecording);
    return std::move(*record);
}

QJsonObject getSummary(Request &request, const QJsonObject &args)
{
    const QJsonValue templateArg = args.value(QStringLiteral("template"));
    // A missing template is allowed; one that is not a string or not a known name is refused with
    // the list of valid names.
    if (!templateArg.isUndefined()
        && (!templateArg.isString() || !summaryTemplateNames.contains(templateArg.toString())))
        return error(needTemplate());
    auto found = recordingOf(request, args);
    if (auto *refusal = std::get_if<QJsonObject>(&found))
        return *refusal;
    const Recording &r = std::get<Recording>(found);
    const QStringList available = summaryNames(request, r);
    QJsonObject o = header(r);
    o.insert(QStringLiteral("templates"), QJsonArray::fromStringList(available));
    // Having no summary is not an error: the answer says so and lists no templates.
    if (available.isEmpty()) {
        o.insert(QStringLiteral("summary"), noSummary);
        return result(toolText(o));
    }
    // Without a template argument, the first available summary in template order is used.
    const QString chosen = templateArg.isString() ? templateArg.toString() : available.first();
    if (!available.contains(chosen))
        return error(missingSummary(chosen, available));
    const auto summary = recording_files::readText(request.root, r.id, summaryFileName(chosen));
    if (!summary)
        return error(unreadableSummary);
    // Offset and limit are checked only once a summary has been read, so a bad value goes
    // unreported when there is nothing to page.
    const auto part = partOf(args, summary->size());
    if (auto *refusal = std::get_if<QJsonObject>(&part))
        return *refusal;
    o.insert(QStringLiteral("template"), chosen);
    insertPart(o, QStringLiteral("summary"), *summary, std::get<Part>(part));
    return result(toolText(o));
}

QJsonObject getTranscript(Request &request, const QJsonObject &args)
{
    auto found = recordingOf(request, args);
    if (auto *refusal = std::get_if<QJsonObject>(&found))
        return *refusal;
    const Recording &r = std::get<Recording>(found);
    QJsonObject o = header(r);
    const QString name = QStringLiteral("transcript.txt");
    // Absent and unreadable are told apart: a file that is present but cannot be read is an error,
    // while a missing one is answered normally.
    if (const auto transcript = recording_files::readText(request.root, r.id, name)) {
        const auto part = partOf(args, transcript->size());
        if (auto *refusal = std::get_if<QJsonObject>(&part))
            return *refusal;
        insertPart(o, QStringLiteral("transcript"), *transcript, std::get<Part>(part));
    } else if (recording_files::hasFile(request.root, r.id, name))
        return error(unreadableTranscript); // listed as having one: say why it cannot be had
    else
        o.insert(QStringLiteral("transcript"), noTranscript);
    return result(toolText(o));
}

// ---- the table of tools ----

QJsonObject stringProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("description"), description}};
}

QJsonObject limitProperty(int fallback)
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), 1},
            {QStringLiteral("maximum"), int(maxLimit)},
            {QStringLiteral("description"), S::limitDescription.arg(fallback).arg(maxLimit)}};
}

QJsonObject offsetProperty()
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), 0},
            {QStringLiteral("description"), S::offsetDescription}};
}

QJsonObject textLimitProperty()
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), 1},
            {QStringLiteral("maximum"), int(maxTextLimit)},
            {QStringLiteral("description"), S::textLimitDescription.arg(defaultTextLimit).arg(maxTextLimit)}};
}

QJsonObject textOffsetProperty()
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), 0},
            {QStringLiteral("description"), S::textOffsetDescription}};
}

QJsonObject templateProperty()
{
    QJsonObject p = stringProperty(S::templateDescription);
    p.insert(QStringLiteral("enum"), QJsonArray::fromStringList(summaryTemplateNames));
    return p;
}

using Handler = QJsonObject (*)(Request &, const QJsonObject &);

struct Tool {
    QString name;
    QString description;
    QJsonObject properties;
    QStringList required;
    Handler handler;

    QJsonObject declaration() const
    {
        // The tools/list entry: "required" is left out when empty, and every tool is marked
        // read-only.
        QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")},
                           {QStringLiteral("properties"), properties}};
        if (!required.isEmpty())
            schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
        return {{QStringLiteral("name"), name},
                {QStringLiteral("description"), description},
                {QStringLiteral("inputSchema"), schema},
                {QStringLiteral("annotations"), QJsonObject{{QStringLiteral("readOnlyHint"), true}}}};
    }
};

const std::array<Tool, 4> &tools()
{
    // Built on the first call. The array order is the order tools/list reports.
    static const std::array<Tool, 4> table = {{
        {QStringLiteral("list_recordings"),
         S::listDescription,
         {{QStringLiteral("limit"), limitProperty(50)}, {QStringLiteral("offset"), offsetProperty()}},
         {},
         &listRecordings},
        {QStringLiteral("search_recordings"),
         S::searchDescription,
         {{QStringLiteral("query"), stringProperty(S::queryDescription)},
          {QStringLiteral("limit"), limitProperty(20)}},
         {QStringLiteral("query")},
         &searchRecordings},
        {QStringLiteral("get_summary"), S::summaryDescription,
         {{QStringLiteral("id"), stringProperty(S::idDescription)},
          {QStringLiteral("template"), templateProperty()},
          {QStringLiteral("offset"), textOffsetProperty()},
          {QStringLiteral("limit"), textLimitProperty()}},
         {QStringLiteral("id")},
         &getSummary},
        {QStringLiteral("get_transcript"), S::transcriptDescription,
         {{QStringLiteral("id"), stringProperty(S::idDescription)},
          {QStringLiteral("offset"), textOffsetProperty()},
          {QStringLiteral("limit"), textLimitProperty()}},
         {QStringLiteral("id")},
         &getTranscript},
    }};
    return table;
}

// ---- JSON-RPC ----

QJsonObject rpcError(const QJsonValue &id, int code, const QString &message)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), id},
            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

QJsonObject invalidRequest()
{
    // The id is null because no usable request id could be read.
    return rpcError(QJsonValue::Null, -32600, QStringLiteral("Invalid Request"));
}

QJsonObject rpcResult(const QJsonValue &id, const QJsonObject &value)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("result"), value}};
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A request id is a string or a whole number; null, fractions, objects and arrays are not.
bool validId(const QJsonValue &id)
{
    if (id.isString())
        return true;
    // A non-number yields the fractional default 0.5; true, null, objects and arrays fail the
    // isDouble check anyway.
    const double d = id.toDouble(0.5);
    return id.isDouble() && std::isfinite(d) && std::trunc(d) == d;
}

// Valid JSON that is neither an object nor an array (a bare number, text, true, null).
bool isJsonScalar(const QByteArray &line)
{
    QJsonParseError error;
    // A scalar that fails to parse on its own parses inside brackets as one element. "1,2" gives
    // two elements and stays a parse error.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + line + ']', &error);
    return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

QJsonObject callTool(Request &request, const QJsonValue &id, const QJsonObject &params)
{
    const QJsonValue args = params.value(QStringLiteral("arguments"));
    // Absent or null arguments are read as an empty object; any other non-object is refused.
    if (!args.isUndefined() && !args.isNull() && !args.isObject())
        return rpcError(id, -32602, QStringLiteral("Invalid params"));
    const QString name = params.value(QStringLiteral("name")).toString();
    for (const Tool &tool : tools()) {
        // Even a tool's own error goes back as a JSON-RPC result, carried in isError.
        if (tool.name == name)
            return rpcResult(id, tool.handler(request, args.toObject()));
    }
    return rpcError(id, -32602, QStringLiteral("Unknown tool"));
}

} // namespace

Server::Server(QString recordingsRoot) : m_root(std::move(recordingsRoot)) {}

QByteArray Server::parseError()
{
    // The reply for an overlong or malformed line, with a null id.
    return compact(rpcError(QJsonValue::Null, -32700, QStringLiteral("Parse error")));
}

std::optional<QByteArray> Server::handleLine(const QByteArray &line)
{
    // Blank lines get no reply at all.
    if (line.trimmed().isEmpty())
        return std::nullopt;
    if (line.size() > maxLineBytes)
        return parseError();
    // One Request per line: a batch shares its scan and presence cache, and the next line starts
    // with fresh ones.
    Request request(m_root);
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        if (isJsonScalar(line))
            return compact(invalidRequest());
        return parseError();
    }
    if (doc.isObject()) {
        if (auto reply = handleMessage(doc.object(), request))
            return compact(*reply);
        return std::nullopt;
    }
    const QJsonArray batch = doc.array();
    // An empty batch, or one larger than maxBatch, gets a single Invalid Request instead of
    // per-message replies.
    if (batch.isEmpty() || batch.size() > maxBatch)
        return compact(invalidRequest());
    QJsonArray replies;
    for (const QJsonValue &message : batch) {
        if (auto reply = handleMessage(message, request))
            replies.append(*reply);
    }
    // A batch made only of notifications and ignored responses gets no reply at all.
    if (replies.isEmpty())
        return std::nullopt;
    return QJsonDocument(replies).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> Server::handleMessage(const QJsonValue &value, Request &request) const
{
    // A non-object entry in a batch gets an Invalid Request reply with a null id.
    if (!value.isObject())
        return invalidRequest();
    const QJsonObject message = value.toObject();
    const QJsonValue method = message.value(QStringLiteral("method"));
    // A client's response to us (we send no requests) is ignored.
    if (method.isUndefined() && (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error"))))
        return std::nullopt;
    const bool hasId = message.contains(QStringLiteral("id"));
    const QJsonValue id = message.value(QStringLiteral("id"));
    // "jsonrpc" must be exactly the string "2.0", and an id, when present, must pass validId.
    if (message.value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")) || (hasId && !validId(id)))
        return invalidRequest();
    if (!method.isString())
        return hasId ? rpcError(id, -32600, QStringLiteral("Invalid Request")) : invalidRequest();
    if (!hasId) // a notification ("notifications/initialized", cancellations, ...)
        return std::nullopt;
    const QJsonValue paramsValue = message.value(QStringLiteral("params"));
    // params may be absent or an object; an array is refused.
    if (!paramsValue.isUndefined() && !paramsValue.isObject())
        return rpcError(id, -32602, QStringLiteral("Invalid params"));
    const QJsonObject params = paramsValue.toObject();
    const QString name = method.toString();

    if (name == QStringLiteral("initialize")) {
        const QString asked = params.value(QStringLiteral("protocolVersion")).toString();
        // Echoes the version the client asked for when it is known; otherwise offers the newest
        // known one.
        return rpcResult(id, {{QStringLiteral("protocolVersion"), knownVersions.contains(asked) ? asked : knownVersions.last()},
                              {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject()}}},
                              {QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), serverName},
                                                                         {QStringLiteral("version"), serverVersion}}}});
    }
    if (name == QStringLiteral("ping"))
        return rpcResult(id, {});
    if (name == QStringLiteral("tools/list")) {
        QJsonArray list;
        for (const Tool &tool : tools())
            list.append(tool.declaration());
        return rpcResult(id, {{QStringLiteral("tools"), list}});
    }
    if (name == QStringLiteral("tools/call"))
        return callTool(request, id, params);
    // Any other method with an id gets Method not found.
    return rpcError(id, -32601, QStringLiteral("Method not found"));
}

} // namespace harklog::mcp
