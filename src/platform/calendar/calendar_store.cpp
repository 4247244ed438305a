#include "calendar_store.h"
#include "calendar_parse.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace harklog::calendar {

using namespace detail;

namespace {

bool overlaps(qint64 start, qint64 length, qint64 from, qint64 to)
{
    const qint64 end = start + length;
    if (length == 0)
        return start >= from && start < to;
    return start < to && end > from;
}

// A file or folder as the kernel knows it, whatever path led there.
using Identity = std::pair<dev_t, ino_t>;

// Every "*.ics" below a folder with its size and time of change: one stat per
// file, since a check runs every 30 s over possibly thousands of files. Links
// are followed, but no folder and no file is visited twice, so links that
// loop ("." or "..") end at once. The walk goes level by level, each folder's
// files before the folders below it, and has a budget of its own: a link to
// "/" or to a huge tree ends it early, after the calendars near the top.
class Walker {
public:
    static constexpr int maxDepth = 16;
    static constexpr int maxEntries = 50000;
    static constexpr int maxMs = 500;

    explicit Walker(const std::atomic_bool &cancelled) : m_cancelled(cancelled) {}

    std::vector<std::pair<QByteArray, struct stat>> found;

    void walk(const QByteArray &root)
    {
        const QDeadlineTimer deadline(maxMs);
        std::deque<std::pair<QByteArray, int>> folders{{root, 0}};
        qint64 visited = 0;
        while (!folders.empty()) {
            if (m_cancelled || deadline.hasExpired())
                return;
            const auto [dir, depth] = std::move(folders.front());
            folders.pop_front();
            DIR *d = ::opendir(dir.constData());
            if (!d)
                continue;
            struct stat self;
            if (::fstat(dirfd(d), &self) != 0 || !m_seen.insert({self.st_dev, self.st_ino}).second) {
                ::closedir(d);
                continue;
            }
            while (const dirent *e = ::readdir(d)) {
                if (++visited > maxEntries || (visited % 256 == 0 && deadline.hasExpired())) {
                    ::closedir(d);
                    return;
                }
                const char *name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                const QByteArray path = dir + '/' + name;
                struct stat st;
                if (::fstatat(dirfd(d), name, &st, 0) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    if (depth < maxDepth)
                        folders.emplace_back(path, depth + 1);
                } else if (S_ISREG(st.st_mode) && path.endsWith(".ics")
                           && m_seen.insert({st.st_dev, st.st_ino}).second) {
                    found.emplace_back(path, st);
                }
            }
            ::closedir(d);
        }
    }

private:
    const std::atomic_bool &m_cancelled;
    std::set<Identity> m_seen;
};

} // namespace

struct CalendarStore::Impl {
    QString root;
    int budgetMs = 0;
    std::atomic_bool cancelled{false};
    // Held for a whole check, by one worker at a time; never by the caller of
    // setOwnAddresses, which has a lock of its own.
    QMutex mutex;
    std::map<QByteArray, ParsedFile> files; // ordered by path: a stable "store order"
    // Overridden occurrences by UID (the original start of each).
    QHash<QString, std::set<qint64>> overridden;
    QMutex addressMutex;
    std::set<QString> ownAddresses; // lower case

    // Reads the files that changed since the last check. A file left unread
    // when the budget ends is read at a later check. The reading budget starts
    // after the walk, which has its own.
    void refresh(int budgetMs)
    {
        Walker walker(cancelled);
        walker.walk(QFile::encodeName(root));
        const QDeadlineTimer budget(cancelled ? 0 : budgetMs);
        std::set<QByteArray> seen;
        bool changed = false;
        for (const auto &[path, st] : walker.found) {
            seen.insert(path);
            if (budget.hasExpired() || cancelled) {
                if (!files.count(path))
                    seen.erase(path);
                continue;
            }
            ParsedFile &file = files[path];
            const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            if (file.size == qint64(st.st_size) && file.modified == modified)
                continue;
            file.size = st.st_size;
            file.modified = modified;
            parseFile(path, file);
            changed = true;
        }
        for (auto i = files.begin(); i != files.end();) {
            if (!seen.count(i->first)) {
                i = files.erase(i);
                changed = true;
            } else {
                ++i;
            }
        }
        if (changed) {
            overridden.clear();
            for (const auto &[path, file] : files)
                for (const Entry &e : file.entries)
                    if (e.recurrenceId)
                        overridden[e.uid].insert(*e.recurrenceId);
        }
    }

    Event occurrence(const Entry &e, qint64 start, const std::set<QString> &own) const
    {
        Event ev = e.base;
        ev.start = QDateTime::fromSecsSinceEpoch(start);
        ev.end = QDateTime::fromSecsSinceEpoch(start + e.length);
        for (Attendee &a : ev.attendees) {
            QString address = a.url;
            if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
                address = address.mid(7);
            address = address.toLower();
            a.self = own.count(address) > 0 || (!e.calendarAddress.isEmpty() && address == e.calendarAddress);
        }
        return ev;
    }

    void expand(const Entry &e, qint64 from, qint64 to, const std::set<QString> &own, const QDeadlineTimer &budget,
                QList<std::pair<qint64, Event>> &out) const
    {
        const qint64 lo = from - e.length; // an occurrence starting after this may still overlap
        if (lo < e.cacheFrom || to > e.cacheTo) {
            // Some days around the span, for the checks to come; a series that
            // repeats within the day is expanded over the span alone.
            constexpr qint64 day = 24 * 3600;
            const bool dense = subDaily(e.rrule);
            const qint64 cacheFrom = dense ? lo : lo - 2 * day;
            const qint64 cacheTo = dense ? to : to + 14 * day;
            bool complete = true;
            e.cachedStarts = seriesStarts(e, cacheFrom, cacheTo, budget, complete);
            // What a spent budget cut short is not kept as the whole truth.
            e.cacheFrom = complete ? cacheFrom : 0;
            e.cacheTo = complete ? cacheTo : -1;
        }
        const std::set<qint64> *moved = nullptr;
        if (auto i = overridden.constFind(e.uid); i != overridden.constEnd())
            moved = &*i;
        for (auto i = std::lower_bound(e.cachedStarts.begin(), e.cachedStarts.end(), lo);
             i != e.cachedStarts.end() && *i < to; ++i) {
            if (moved && moved->count(*i))
                continue; // replaced by its override
            if (overlaps(*i, e.length, from, to))
                out.append({*i, occurrence(e, *i, own)});
        }
    }
};

CalendarStore::CalendarStore(QString root, int budgetMs) : d(std::make_unique<Impl>())
{
    d->root = std::move(root);
    d->budgetMs = budgetMs;
}

void CalendarStore::cancel()
{
    d->cancelled = true;
}

CalendarStore::~CalendarStore() = default;

void CalendarStore::setOwnAddresses(const QStringList &addresses)
{
    QMutexLocker lock(&d->addressMutex);
    d->ownAddresses.clear();
    for (const QString &a : addresses)
        d->ownAddresses.insert(a.trimmed().toLower());
}

QList<Event> CalendarStore::events(const QDateTime &fromTime, const QDateTime &toTime)
{
    std::set<QString> own;
    {
        QMutexLocker lock(&d->addressMutex);
        own = d->ownAddresses;
    }
    QMutexLocker lock(&d->mutex);
    // Half the budget for reading changed files, half for the series: a file
    // that takes long to read never leaves the others' meetings unexpanded.
    d->refresh(d->budgetMs / 2);
    const QDeadlineTimer budget(d->cancelled ? 0 : d->budgetMs / 2);
    const qint64 from = fromTime.toSecsSinceEpoch(), to = toTime.toSecsSinceEpoch();
    QList<std::pair<qint64, Event>> found;
    for (const auto &[path, file] : d->files) {
        for (const Entry &e : file.entries) {
            if (e.cancelled || d->cancelled)
                continue;
            if (e.recurrenceId || !e.recurring) {
                if (overlaps(e.startSecs, e.length, from, to))
                    found.append({e.startSecs, d->occurrence(e, e.startSecs, own)});
            } else {
                d->expand(e, from, to, own, budget, found);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Event> result;
    result.reserve(found.size());
    for (auto &f : found)
        result.append(std::move(f.second));
    return result;
}

} // namespace harklog::calendar
