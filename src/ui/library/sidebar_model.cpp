#include "sidebar_model.h"
#include "sidebar_strings.h"

#include "common/format.h"
#include "common/text.h"
#include "common/time.h"
#include "library/library.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace harklog {

namespace {

// Day boundaries of one moment, worked out once per rebuild so that labelling
// thousands of recordings compares numbers instead of converting each date.
class DayLabeler {
public:
    explicit DayLabeler(const QDateTime &now)
        : m_zone(now.timeSpec() == Qt::LocalTime ? QTimeZone::systemTimeZone() : now.timeZone())
    {
        const QDate today = now.toTimeZone(m_zone).date();
        m_year = today.year();
        m_tomorrow = today.addDays(1).startOfDay(m_zone).toMSecsSinceEpoch();
        m_today = today.startOfDay(m_zone).toMSecsSinceEpoch();
        m_yesterday = today.addDays(-1).startOfDay(m_zone).toMSecsSinceEpoch();
        // The calendar's day arithmetic: the same wall-clock time seven days back.
        m_weekAgo = now.toTimeZone(m_zone).addDays(-7).toMSecsSinceEpoch();
    }

    QString label(const QDateTime &date)
    {
        const qint64 t = date.toMSecsSinceEpoch();
        if (t >= m_today && t < m_tomorrow)
            return strings::sidebar::today;
        if (t >= m_yesterday && t < m_today)
            return strings::sidebar::yesterday;
        if (t > m_weekAgo)
            return strings::sidebar::lastSevenDays;
        if (!(t >= m_monthStart && t < m_monthEnd)) {
            const QDate d = date.toTimeZone(m_zone).date();
            const QDate first(d.year(), d.month(), 1);
            m_monthStart = first.startOfDay(m_zone).toMSecsSinceEpoch();
            m_monthEnd = first.addMonths(1).startOfDay(m_zone).toMSecsSinceEpoch();
            m_monthLabel = d.year() == m_year ? strings::sidebar::month(d.month())
                                              : strings::sidebar::yearMonth(d.year(), d.month());
        }
        return m_monthLabel;
    }

    bool isTodayOrYesterday(const QDateTime &date) const
    {
        const qint64 t = date.toMSecsSinceEpoch();
        return t >= m_yesterday && t < m_tomorrow;
    }

private:
    QTimeZone m_zone;
    int m_year = 0;
    qint64 m_tomorrow = 0, m_today = 0, m_yesterday = 0, m_weekAgo = 0;
    // The month of the last older recording: the list is sorted, so neighbours share it.
    qint64 m_monthStart = 0, m_monthEnd = 0;
    QString m_monthLabel;
};

// Where `needle` first occurs in `haystack` at or after `from`; -1 when it does not.
qsizetype find(const QByteArray &haystack, const QByteArray &needle, qsizetype from = 0)
{
    if (from > haystack.size())
        return -1;
    const void *at = ::memmem(haystack.constData() + from, size_t(haystack.size() - from), needle.constData(),
                              size_t(needle.size()));
    return at ? static_cast<const char *>(at) - haystack.constData() : -1;
}

QByteArray lowered(const QString &text)
{
    return text.toLower().toUtf8();
}

} // namespace

bool SidebarSection::operator==(const SidebarSection &other) const
{
    return title == other.title && items == other.items;
}

SidebarModel::SidebarModel(Library &library, QObject *parent) : QObject(parent), m_library(library)
{
    // Reading texts is disk-bound; a few readers overlap the waits.
    m_readers.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &SidebarModel::rebuild);
    m_minute.start();
    connect(&m_library, &Library::itemsChanged, this, &SidebarModel::libraryChanged);
    // One record rewritten in place: its title, tags or folder may have changed.
    connect(&m_library, &Library::recordingChanged, this, [this](const QString &id) {
        dropTexts(id);
        groupsMayHaveChanged();
        rebuild();
    });
    // A memo or transcript written: a search running now reads it afresh.
    connect(&m_library, &Library::textsChanged, this, &SidebarModel::textsChanged);
    rebuild();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    rebuild();
}

QDateTime SidebarModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void SidebarModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (m_query.isEmpty()) {
        // A search session ends: the next one reads memos and transcripts
        // afresh (they may have been edited meanwhile) and the memory goes back.
        m_texts = {};
        m_lastResult = {};
        m_lastNeedle.clear();
    }
    emit queryChanged();
    rebuild();
}

void SidebarModel::setGroupFilter(const QString &group)
{
    if (group == m_groupFilter)
        return;
    m_groupFilter = group;
    emit groupFilterChanged();
    rebuild();
}

bool SidebarModel::noResults() const
{
    return !m_library.items().isEmpty() && m_filteredCount == 0;
}

QStringList SidebarModel::groups() const
{
    return m_library.groups();
}

void SidebarModel::textsChanged(const QString &id)
{
    dropTexts(id);
    if (!m_query.isEmpty())
        rebuild();
}

void SidebarModel::dropTexts(const QString &id)
{
    const QList<Recording> &items = m_library.items();
    for (qsizetype i = 0; i < items.size() && i < m_texts.size(); ++i)
        if (items[i].id == id)
            m_texts[i] = Texts{};
    m_lastNeedle.clear();
    m_lastResult.clear();
}

void SidebarModel::groupsMayHaveChanged()
{
    emit groupsChanged();
    // A filter on a folder that no longer exists would hide everything with
    // no way back in the picker, which lists existing folders only.
    if (!m_groupFilter.isEmpty() && !m_library.groups().contains(m_groupFilter)) {
        m_groupFilter.clear();
        emit groupFilterChanged();
    }
}

void SidebarModel::libraryChanged()
{
    // Any recording may have changed its title, tags, folder, memo or
    // transcript: read them again when the search next needs them.
    m_texts.clear();
    m_lastNeedle.clear();
    m_lastResult.clear();
    groupsMayHaveChanged();
    rebuild();
}

QList<bool> SidebarModel::search(const QList<qsizetype> &candidates, const QByteArray &needle)
{
    const QList<Recording> &items = m_library.items();
    m_texts.resize(items.size());
    m_lastResult.resize(items.size());
    // A longer text that contains the last one can only match where the last
    // one matched; one that starts with it (a typed character) first occurs
    // no earlier than the last one did.
    const bool narrowing = !m_lastNeedle.isEmpty() && needle.contains(m_lastNeedle);
    const bool appending = narrowing && needle.startsWith(m_lastNeedle);
    QList<Hit> hitList(candidates.size());
    QList<Hit> previousList(candidates.size());
    // Workers touch these through plain pointers: no list may detach on another thread.
    Hit *const hits = hitList.data();
    const Hit *const previous = previousList.data();
    Texts *const texts = m_texts.data();

    // The fields and the memo, read for the recordings not seen yet.
    QList<qsizetype> unread;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const qsizetype item = candidates[i];
        if (narrowing) {
            const Hit &last = m_lastResult[item];
            if (last.where == Hit::None) {
                hits[i].where = Hit::None;
                continue;
            }
            if (appending)
                previousList[i] = last;
        }
        if (!texts[item].read)
            unread.append(item);
    }
    if (!unread.isEmpty()) {
        QtConcurrent::blockingMap(&m_readers, unread, [&](qsizetype item) {
            const Recording &r = items[item];
            texts[item].fields = lowered(fieldsText(r, r.memoText().value_or(QString())));
            texts[item].read = true;
        });
    }

    // Matching what is held runs on several cores: a text found only in
    // transcripts means scanning all of them when the search widens.
    const qsizetype chunk = 512;
    QList<qsizetype> chunks;
    for (qsizetype from = 0; from < candidates.size(); from += chunk)
        chunks.append(from);
    QtConcurrent::blockingMap(&m_readers, chunks, [&](qsizetype from) {
        const qsizetype to = std::min(from + chunk, candidates.size());
        for (qsizetype i = from; i < to; ++i) {
            if (hits[i].where != Hit::Unknown)
                continue;
            const Texts &t = texts[candidates[i]];
            const Hit &last = previous[i];
            qsizetype transcriptFrom = 0;
            if (last.where != Hit::Transcript) {
                const qsizetype at = find(t.fields, needle, last.where == Hit::Fields ? last.pos : 0);
                if (at >= 0) {
                    hits[i] = Hit{Hit::Fields, at};
                    continue;
                }
            } else {
                transcriptFrom = last.pos;
            }
            if (t.transcript) {
                const qsizetype at = find(*t.transcript, needle, transcriptFrom);
                hits[i] = at >= 0 ? Hit{Hit::Transcript, at} : Hit{Hit::None, 0};
            }
        }
    });

    // The transcript is read only where the cheaper fields did not match.
    QList<qsizetype> transcriptsToRead;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (hits[i].where == Hit::Unknown)
            transcriptsToRead.append(i);
    if (!transcriptsToRead.isEmpty()) {
        QtConcurrent::blockingMap(&m_readers, transcriptsToRead, [&](qsizetype i) {
            const qsizetype item = candidates[i];
            QByteArray transcript = lowered(items[item].transcriptText().value_or(QString()));
            const qsizetype at = find(transcript, needle);
            hits[i] = at >= 0 ? Hit{Hit::Transcript, at} : Hit{Hit::None, 0};
            texts[item].transcript = std::move(transcript);
        });
    }

    QList<bool> result(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        result[i] = hits[i].where == Hit::Fields || hits[i].where == Hit::Transcript;
        m_lastResult[candidates[i]] = hits[i];
    }
    // Recordings outside the folder filter were not looked at this time.
    if (candidates.size() != items.size()) {
        QList<bool> looked(items.size(), false);
        for (qsizetype item : candidates)
            looked[item] = true;
        for (qsizetype item = 0; item < items.size(); ++item)
            if (!looked[item])
                m_lastResult[item] = Hit{};
    }
    m_lastNeedle = needle;
    return result;
}

void SidebarModel::rebuild()
{
    const QList<Recording> &items = m_library.items();
    QList<qsizetype> candidates;
    candidates.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The folder test first: the search reads files only inside the chosen folder.
        if (m_groupFilter.isEmpty() || (items[i].group && *items[i].group == m_groupFilter))
            candidates.append(i);
    }
    QList<qsizetype> kept;
    if (m_query.isEmpty()) {
        kept = candidates;
    } else {
        const QList<bool> hit = search(candidates, lowered(m_query));
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (hit[i])
                kept.append(candidates[i]);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](qsizetype a, qsizetype b) { return items[a].date > items[b].date; });

    DayLabeler labeler(now());
    QList<SidebarSection> sections;
    QHash<QString, qsizetype> byTitle;
    for (qsizetype i : kept) {
        const QString label = labeler.label(items[i].date);
        // Sorted by date, neighbours nearly always share a section.
        if (!sections.isEmpty() && sections.last().title == label) {
            sections.last().items.append(items[i]);
            continue;
        }
        auto it = byTitle.constFind(label);
        if (it == byTitle.cend()) {
            byTitle.insert(label, sections.size());
            sections.append(SidebarSection{label, {items[i]}});
        } else {
            sections[*it].items.append(items[i]);
        }
    }
    m_filteredCount = kept.size();
    if (sections == m_sections)
        return;
    m_sections = std::move(sections);
    emit sectionsChanged();
}

QString SidebarModel::dayLabel(const QDateTime &date, const QDateTime &now)
{
    return DayLabeler(now).label(date);
}

QString SidebarModel::whenText(const QDateTime &date, const QDateTime &now)
{
    const bool recent = DayLabeler(now).isTodayOrYesterday(date);
    return timeutil::formatJapaneseSkeleton(date, recent ? QStringLiteral("jm") : QStringLiteral("MMMdEEEjm"));
}

QString SidebarModel::rowTitle(const Recording &recording)
{
    if (recording.title.isEmpty())
        return strings::sidebar::untitled;
    // A row has one line: a title written elsewhere with line breaks reads on it whole.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QString title = recording.title;
    return title.replace(breaks, QStringLiteral(" "));
}

QString SidebarModel::rowSubtitle(const Recording &recording, const QDateTime &now)
{
    QStringList parts{whenText(recording.date, now), formatDurationJapanese(recording.duration)};
    if (recording.group)
        parts.append(text::bidiIsolated(*recording.group));
    return parts.join(strings::sidebar::subtitleSeparator);
}

QString SidebarModel::rowSymbol(const Recording &recording)
{
    const bool twoTracks = recording.tracks && !recording.tracks->isEmpty();
    return twoTracks ? QStringLiteral("person.2.wave.2") : QStringLiteral("waveform");
}

QString SidebarModel::fieldsText(const Recording &recording, const QString &memo)
{
    const QString tags = recording.tags ? recording.tags->join(u' ') : QString();
    return recording.title + u' ' + recording.group.value_or(QString()) + u' ' + tags + u' ' + memo;
}

} // namespace harklog
