#pragma once

#include "library/recording.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <optional>

namespace harklog {

class Library;

// One day section of the recording list.
struct SidebarSection {
    QString title;
    QList<Recording> items;

    bool operator==(const SidebarSection &other) const;
};

// The recording list of the sidebar: the library's recordings that pass the
// folder filter and the search, newest first, grouped by day. Recomputed when
// the library, a recording's memo or transcript, the query or the filter
// change, and once a minute (the day labels move with the clock); never on
// paint. The texts searched are read once per search and kept, lower-cased,
// until the search is cleared or the library says they changed, so that
// typing stays fast over a large library.
// Main thread only.
class SidebarModel : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit SidebarModel(Library &library, QObject *parent = nullptr);
    ~SidebarModel() override;

    // The current time; the system clock unless a test sets another. The
    // time zone of what it returns is the calendar of the day labels.
    void setClock(Clock clock);
    QDateTime now() const;

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // A folder name, or empty for every recording.
    const QString &groupFilter() const { return m_groupFilter; }
    void setGroupFilter(const QString &group);

    const QList<SidebarSection> &sections() const { return m_sections; }
    qsizetype filteredCount() const { return m_filteredCount; }
    // Recordings exist, but none passes the filter and the search.
    bool noResults() const;
    QStringList groups() const;

    // Recomputes now; sectionsChanged() only when the list differs.
    void rebuild();
    // A recording's memo or transcript changed on disk.
    void textsChanged(const QString &id);

    // --- the rules, open for tests ---
    static QString dayLabel(const QDateTime &date, const QDateTime &now);
    // Time only for today and yesterday, else month, day, weekday and time.
    static QString whenText(const QDateTime &date, const QDateTime &now);
    static QString rowTitle(const Recording &recording);
    static QString rowSubtitle(const Recording &recording, const QDateTime &now);
    // "waveform" for a single audio file, "person.2.wave.2" for a two-track capture.
    static QString rowSymbol(const Recording &recording);
    // The text the search looks at before the transcript: title, folder, tags
    // and memo, one space between them.
    static QString fieldsText(const Recording &recording, const QString &memo);

signals:
    void sectionsChanged();
    void queryChanged();
    void groupFilterChanged();
    void groupsChanged();

private:
    struct Texts {
        bool read = false;
        QByteArray fields;                    // lower-cased UTF-8 of title, folder, tags, memo
        std::optional<QByteArray> transcript; // lower-cased UTF-8, read when first needed
    };
    // The last search: where it matched each recording.
    struct Hit {
        enum Where : char { Unknown, None, Fields, Transcript } where = Unknown;
        qsizetype pos = 0;
    };
    void libraryChanged();
    void dropTexts(const QString &id);
    void groupsMayHaveChanged();
    // Which of `candidates` (indexes into the library's items) match `needle`.
    QList<bool> search(const QList<qsizetype> &candidates, const QByteArray &needle);

    Library &m_library;
    Clock m_clock;
    QString m_query;
    QString m_groupFilter;
    QList<SidebarSection> m_sections;
    qsizetype m_filteredCount = 0;
    QTimer m_minute;

    // Both by position in the library's list, which stays put until the
    // library changes, when both are dropped.
    QList<Texts> m_texts;
    QByteArray m_lastNeedle;
    QList<Hit> m_lastResult;
    QThreadPool m_readers;
};

} // namespace harklog
