/*
 * Finds and reads recording folders under a recordings root, keeping every access inside that
 * root's real path. scan lists the root once, loads each entry's "info.json" on the library thread
 * pool through loadFrom, and sorts the recordings that count newest first; load applies the same
 * loadFrom check to one id. readFile, readText and readTextFile build paths from root, id and
 * name, each checked as a single path component, and hand the read to fileio::readBytes bounded by
 * the canonical root and a size limit. regularFile, hasFile, folderInside and mayWrite decide,
 * without reading contents, whether a path may be opened or replaced.
 */
#include "recording_files.h"

#include "library_strings.h"
#include "library_work.h"

#include "common/fileio.h"
#include "common/text.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog::recording_files {

namespace {

// One level of the root, every entry (hidden ones too), in the order the file
// system gives, without fetching attributes.
QList<QByteArray> listEntries(const QByteArray &root)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(root.constData());
    // A root that cannot be opened gives an empty list, and scan then finds no recordings.
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        // Only the self and parent entries are skipped; other dot-names go on to loadFrom like any
        // folder name.
        if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0))
            continue;
        names.append(QByteArray(n));
    }
    ::closedir(dir);
    return names;
}

std::optional<Recording> loadFrom(const QString &canonicalRoot, const QString &root, const QString &id)
{
    // An empty canonical root means the root did not resolve, leaving readBytes no bound to hold
    // the read to; the id check keeps the path one level below the root.
    if (canonicalRoot.isEmpty() || !text::isSinglePathComponent(id))
        return std::nullopt;
    const auto bytes =
        fileio::readBytes(root + u'/' + id + QStringLiteral("/info.json"), infoLimit, canonicalRoot);
    if (!bytes)
        return std::nullopt;
    // A record naming another id is dropped: "copy/info.json" holding id "orig" reads as absent.
    auto record = Recording::decode(*bytes);
    // Every path of a recording is built from its id: a folder whose record
    // names another (a copy made in the file manager) would act on that one.
    if (!record || record->id != id)
        return std::nullopt;
    return record;
}

} // namespace

QList<Recording> scan(const QString &root)
{
    // Resolved once here and shared by every worker, rather than once per entry.
    const QString canonicalRoot = fileio::canonicalPath(root);
    if (canonicalRoot.isEmpty())
        return {};
    // Names are listed in native encoding and each is decoded back to a QString for loadFrom.
    const QList<QByteArray> entries = listEntries(QFile::encodeName(root));
    const auto load = [&](const QByteArray &entry) {
        return loadFrom(canonicalRoot, root, QFile::decodeName(entry));
    };
    // Start-up with thousands of recordings: read and decode on several threads,
    // keeping the listing order for the stable sort below.
    const QList<std::optional<Recording>> loaded = QtConcurrent::blockingMapped(&detail::libraryPool(), entries, load);
    QList<Recording> records;
    records.reserve(loaded.size());
    for (const auto &record : loaded) {
        if (record)
            records.append(*record);
    }
    // Descending by date; since the sort is stable, folders listed as B then A with equal dates
    // come out B, A.
    std::stable_sort(records.begin(), records.end(),
                     [](const Recording &a, const Recording &b) { return a.date > b.date; });
    return records;
}

std::optional<Recording> load(const QString &root, const QString &id)
{
    // An unresolvable root gives an empty canonical path, which loadFrom turns into nullopt.
    return loadFrom(fileio::canonicalPath(root), root, id);
}

std::optional<QByteArray> readFile(const QString &root, const QString &id, const QString &name, qint64 limit,
                                   const QString &canonicalRoot)
{
    if (!text::isSinglePathComponent(id) || !text::isSinglePathComponent(name))
        return std::nullopt;
    // A passed-in canonical root skips resolving; an empty one, passed or resolved, gives nullopt.
    const QString inside = canonicalRoot.isEmpty() ? fileio::canonicalPath(root) : canonicalRoot;
    if (inside.isEmpty())
        return std::nullopt;
    return fileio::readBytes(root + u'/' + id + u'/' + name, limit, inside);
}

std::optional<QString> readText(const QString &root, const QString &id, const QString &name, qint64 limit,
                                const QString &canonicalRoot)
{
    const auto bytes = readFile(root, id, name, limit, canonicalRoot);
    if (!bytes)
        return std::nullopt;
    // Bytes that read but do not decode as UTF-8 also give nullopt.
    return text::decodeUtf8(*bytes);
}

TextFile readTextFile(const QString &root, const QString &id, const QString &name, qint64 limit)
{
    namespace S = strings::library;
    // Starts as Missing with empty text, which is what every early return below without a reason
    // reports.
    TextFile file;
    // Marks the file Unreadable with the given reason and returns a copy of it.
    const auto unreadable = [&file](const QString &problem) {
        file.state = TextFile::State::Unreadable;
        file.problem = problem;
        return file;
    };
    // A bad id or name reads as Missing, not Unreadable.
    if (!text::isSinglePathComponent(id) || !text::isSinglePathComponent(name))
        return file;
    const QString path = root + u'/' + id + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present and goes on to be
    // reported; only ENOENT or ENOTDIR mean nothing is at the path.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return file;
        return unreadable(errno == EACCES ? S::noPermission : S::readFailed);
    }
    if (const auto bytes = readFile(root, id, name, limit)) {
        const auto decoded = text::decodeUtf8(*bytes);
        if (!decoded)
            return unreadable(S::notUtf8);
        // `size` counts bytes read, not characters.
        file.state = TextFile::State::Read;
        file.text = *decoded;
        file.size = bytes->size();
        return file;
    }
    // It is there but did not read: say why, from what the file is now.
    if (::stat(native.constData(), &st) != 0)
        return unreadable(errno == ENOENT ? S::fileMissing : errno == EACCES ? S::noPermission : S::readFailed);
    if (!S_ISREG(st.st_mode))
        return unreadable(S::notRegularFile);
    if (st.st_size > limit)
        return unreadable(S::tooLarge);
    if (!fileio::isInside(fileio::canonicalPath(path), fileio::canonicalPath(root)))
        return unreadable(S::outsideRecordings);
    if (::access(native.constData(), R_OK) != 0)
        return unreadable(S::noPermission);
    // None of the checks explains the failure, so it is reported as a plain read failure.
    return unreadable(S::readFailed);
}

std::optional<QString> regularFile(const QString &root, const QString &id, const QString &name,
                                   const QString &canonicalRoot)
{
    if (!text::isSinglePathComponent(id) || !text::isSinglePathComponent(name))
        return std::nullopt;
    // canonicalPath follows every link, so the type and inside checks and the returned path all
    // concern the target; an empty result stands for a path that did not resolve.
    const QString real = fileio::canonicalPath(root + u'/' + id + u'/' + name);
    struct stat st;
    // stat on the resolved path rules out folders, FIFOs and devices before any caller opens it,
    // so opening cannot block on a FIFO.
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || !fileio::isInside(real, canonicalRoot.isEmpty() ? fileio::canonicalPath(root) : canonicalRoot))
        return std::nullopt;
    return real;
}

bool hasFile(const QString &root, const QString &id, const QString &name, const QString &canonicalRoot)
{
    return regularFile(root, id, name, canonicalRoot).has_value();
}

bool folderInside(const QString &root, const QString &id)
{
    if (!text::isSinglePathComponent(id))
        return false;
    const QString canonicalRoot = fileio::canonicalPath(root);
    const QString folder = fileio::canonicalPath(root + u'/' + id);
    struct stat st;
    // Comparing with the root itself rejects an id that resolves to the root, such as a link
    // inside it pointing back at it.
    return !folder.isEmpty() && folder != canonicalRoot && fileio::isInside(folder, canonicalRoot)
        && ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool mayWrite(const QString &root, const QString &id, const QString &name)
{
    if (!text::isSinglePathComponent(name) || !folderInside(root, id))
        return false;
    struct stat st;
    // Only a missing name (ENOENT) may be created; any other lstat failure refuses the write.
    if (::lstat(QFile::encodeName(root + u'/' + id + u'/' + name).constData(), &st) != 0)
        return errno == ENOENT;
    // An atomic replace writes through a link to wherever it points.
    return S_ISREG(st.st_mode);
}

} // namespace harklog::recording_files
