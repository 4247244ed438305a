/*
 * Handles a recording's record as stored in "info.json": comparison, hashing, JSON encoding, and a
 * checked decoding. decode rejects wrong types, non-finite or out-of-range date and duration, and
 * id, audio or track names that are not single path components. The file helpers pass the
 * recordings root and the id to recording_files, so every path stays under the recording's folder.
 */
#include "recording.h"

#include "library.h"
#include "library_strings.h"
#include "recording_files.h"
#include "summary_names.h"

#include "common/common_strings.h"
#include "common/fileio.h"
#include "common/json.h"
#include "common/text.h"
#include "common/time.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace harklog {

static bool sameDuration(double a, double b)
{
    return a == b; // NaN never equals itself; +0 equals -0
}

// Every stored field takes part. qHash below hashes the same fields so that equal records hash
// equally.
bool Recording::operator==(const Recording &o) const
{
    return id == o.id && title == o.title && date == o.date && sameDuration(duration, o.duration)
        && audioName == o.audioName && tracks == o.tracks && attendees == o.attendees
        && calendarTitle == o.calendarTitle && tags == o.tags && group == o.group;
}

// The presence flag is folded in first, so an absent value and a present value hash differently.
template <typename T>
static size_t hashOptional(const std::optional<T> &v, size_t seed)
{
    seed = qHashMulti(seed, v.has_value());
    if (v)
        seed = qHashMulti(seed, *v);
    return seed;
}

// The size goes in before the strings, so ["ab"] and ["a","b"] take different paths through the
// hash.
static size_t hashOptional(const std::optional<QStringList> &v, size_t seed)
{
    seed = qHashMulti(seed, v.has_value());
    if (v) {
        seed = qHashMulti(seed, v->size());
        for (const QString &s : *v)
            seed = qHashMulti(seed, s);
    }
    return seed;
}

// The date is hashed as milliseconds since the epoch, the instant that QDateTime equality
// compares.
size_t qHash(const Recording &r, size_t seed)
{
    const double d = r.duration == 0 ? 0.0 : r.duration; // both zeros hash alike
    seed = qHashMulti(seed, r.id, r.title, r.date.toMSecsSinceEpoch(), d, r.audioName);
    seed = hashOptional(r.tracks, seed);
    seed = hashOptional(r.attendees, seed);
    seed = hashOptional(r.calendarTitle, seed);
    seed = hashOptional(r.tags, seed);
    seed = hashOptional(r.group, seed);
    return seed;
}

// Returns nullopt when json::number gives nothing for the date or the duration. The date is
// written as seconds from timeutil's reference point.
std::optional<QByteArray> Recording::encode() const
{
    const auto dateText = json::number(timeutil::toReferenceSeconds(date));
    const auto durationText = json::number(duration);
    if (!dateText || !durationText)
        return std::nullopt;

    QByteArray out;
    out.append("{\"id\":").append(json::string(id));
    out.append(",\"title\":").append(json::string(title));
    out.append(",\"date\":").append(*dateText);
    out.append(",\"duration\":").append(*durationText);
    out.append(",\"audioName\":").append(json::string(audioName));
    // Absent optional fields are left out entirely, and decode reads a missing key back as absent.
    // An empty list is still written, as [].
    if (tracks)
        out.append(",\"tracks\":").append(json::stringArray(*tracks));
    if (attendees)
        out.append(",\"attendees\":").append(json::stringArray(*attendees));
    if (calendarTitle)
        out.append(",\"calendarTitle\":").append(json::string(*calendarTitle));
    if (tags)
        out.append(",\"tags\":").append(json::stringArray(*tags));
    if (group)
        out.append(",\"group\":").append(json::string(*group));
    out.append('}');
    return out;
}

namespace {

// Reads one optional key: absent or null is "absent"; a wrong type fails.
struct Reader {
    // The Reader holds a reference, so it must not outlive the object. In decode, both are locals,
    // and the object is declared first.
    const QJsonObject &o;
    // Once `failed` is set it stays set. Later reads go on, and decode checks the flag once after
    // reading every field.
    bool failed = false;

    QString requiredString(const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isString()) {
            failed = true;
            return {};
        }
        return v.toString();
    }
    double requiredNumber(const QString &key)
    {
        const QJsonValue v = o.value(key);
        // A JSON number that is infinite or NaN is refused, just as a wrong type is.
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            failed = true;
            return 0;
        }
        return v.toDouble();
    }
    std::optional<QString> optionalString(const QString &key)
    {
        const QJsonValue v = o.value(key);
        // Null is read the same as a missing key.
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            failed = true;
            return std::nullopt;
        }
        return v.toString();
    }
    std::optional<QStringList> optionalList(const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isArray()) {
            failed = true;
            return std::nullopt;
        }
        QStringList list;
        // A single non-string element makes the whole list fail.
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString()) {
                failed = true;
                return std::nullopt;
            }
            list.append(e.toString());
        }
        return list;
    }
};

// Numbers a hand-edited or damaged file may hold, which no writer of ours makes.
bool sensibleDate(double seconds)
{
    // Years 1 to 9999: what every date formatter and the sort can take.
    const double first = -63113904000.0; // 0001-01-01 00:00 UTC
    const double last = 252423993600.0;  // 10000-01-01 00:00 UTC
    // The range is half-open: the first second of year 1 is allowed, while the first second of
    // year 10000 is not.
    return seconds >= first && seconds < last;
}

bool sensibleDuration(double seconds)
{
    // Negative durations are rejected. maxRecordingSeconds itself is allowed.
    return seconds >= 0 && seconds <= Recording::maxRecordingSeconds;
}

} // namespace

std::optional<Recording> Recording::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    Reader in{o};

    Recording r;
    r.id = in.requiredString(QStringLiteral("id"));
    r.title = in.requiredString(QStringLiteral("title"));
    const double date = in.requiredNumber(QStringLiteral("date"));
    // The date is converted before the range check. When `date` is out of range, the whole record
    // is dropped at the check below.
    r.date = timeutil::fromReferenceSeconds(date);
    r.duration = in.requiredNumber(QStringLiteral("duration"));
    r.audioName = in.requiredString(QStringLiteral("audioName"));
    r.tracks = in.optionalList(QStringLiteral("tracks"));
    r.attendees = in.optionalList(QStringLiteral("attendees"));
    r.calendarTitle = in.optionalString(QStringLiteral("calendarTitle"));
    r.tags = in.optionalList(QStringLiteral("tags"));
    r.group = in.optionalString(QStringLiteral("group"));
    // One check covers every field read above: a wrong type, a missing required key, or a number
    // out of range all reject the record.
    if (in.failed || !sensibleDate(date) || !sensibleDuration(r.duration))
        return std::nullopt;

    // Every path is built from these names: none may reach outside its folder.
    if (!text::isSinglePathComponent(r.id) || !text::isSinglePathComponent(r.audioName))
        return std::nullopt;
    // Among the lists, only the track names are checked here.
    if (r.tracks) {
        for (const QString &t : *r.tracks)
            if (!text::isSinglePathComponent(t))
                return std::nullopt;
    }
    return r;
}

QString Recording::folder() const
{
    // decode ensures the id is a single path component, so this folder lies directly under the
    // recordings root.
    return Library::recordingsRoot() + u'/' + id;
}

QString Recording::filePath(const QString &name) const
{
    return folder() + u'/' + name;
}

std::optional<QString> Recording::audioFile(const QString &name) const
{
    return recording_files::regularFile(Library::recordingsRoot(), id, name);
}

std::optional<QString> Recording::readText(const QString &name) const
{
    return recording_files::readText(Library::recordingsRoot(), id, name);
}

Result<void> Recording::writeText(const QString &name, const QString &text) const
{
    // When recording_files::mayWrite refuses, the result is error 1 in the quorvix domain and
    // nothing is written. Otherwise the text replaces the file atomically.
    if (!recording_files::mayWrite(Library::recordingsRoot(), id, name))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    return fileio::writeTextAtomically(filePath(name), text);
}

std::optional<QString> Recording::memoText() const
{
    return readText(QStringLiteral("memo.txt"));
}

std::optional<QString> Recording::transcriptText() const
{
    return readText(QStringLiteral("transcript.txt"));
}

recording_files::TextFile Recording::transcriptFile() const
{
    return recording_files::readTextFile(Library::recordingsRoot(), id, QStringLiteral("transcript.txt"));
}

QString Recording::otherSpeakerLabel() const
{
    // With exactly one attendee, the label is the part before " <". For example, "A <a@b>" gives
    // "A". An entry holding only an address has no " <" and is returned whole.
    if (attendees && attendees->size() == 1) {
        const QString &entry = attendees->first();
        const qsizetype cut = entry.indexOf(QStringLiteral(" <"));
        return cut < 0 ? entry : entry.left(cut);
    }
    return strings::library::otherSpeaker;
}

QStringList Recording::existingSummaryNames() const
{
    QStringList names;
    // The order follows summaryTemplateNames, not the files on disk. A template name appears only
    // when its summary file exists.
    for (const QString &name : summaryTemplateNames) {
        if (recording_files::hasFile(Library::recordingsRoot(), id, summaryFileName(name)))
            names.append(name);
    }
    return names;
}

} // namespace harklog
