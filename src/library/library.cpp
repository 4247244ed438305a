#include "library.h"
#include "library_work.h"

#include "common/fileio.h"
#include "common/text.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace harklog {

Library::Library(QObject *parent) : QObject(parent)
{
    reload();
}

QString Library::recordingsRoot()
{
    static const QString root = [] {
        const QString path = paths::recordingsRoot();
        QDir().mkpath(path);
        return path;
    }();
    return root;
}

void Library::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

// Lists the root with readdir: one level, every entry (hidden ones too), in the
// order the file system gives, without fetching attributes.
static QList<QByteArray> listEntries(const QByteArray &root)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(root.constData());
    if (!dir)
        return names;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0))
            continue;
        names.append(QByteArray(n));
    }
    ::closedir(dir);
    return names;
}

void Library::reload()
{
    const QByteArray root = QFile::encodeName(recordingsRoot());
    const QList<QByteArray> entries = listEntries(root);
    const auto load = [&root](const QByteArray &entry) -> std::optional<Recording> {
        const auto bytes = fileio::readBytes(QFile::decodeName(root + '/' + entry + "/info.json"));
        return bytes ? Recording::decode(*bytes) : std::nullopt;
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
    std::stable_sort(records.begin(), records.end(),
                     [](const Recording &a, const Recording &b) { return a.date > b.date; });
    m_items = std::move(records);
    emit itemsChanged();
}

QStringList Library::groups() const
{
    QStringList names;
    for (const Recording &r : m_items) {
        if (r.group)
            names.append(*r.group);
    }
    // Code-point order: QString's operator< compares UTF-16 units, which puts
    // characters beyond U+FFFF (emoji) before the full-width forms.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QList<uint> x = a.toUcs4(), y = b.toUcs4();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void Library::trash(const Recording &recording)
{
    if (text::isSinglePathComponent(recording.id))
        platform::moveToTrash(recording.folder());
    reload();
}

void Library::setGroup(const Recording &recording, const QString &name)
{
    Recording copy = recording;
    // Every space character counts, the full-width one an input method types included.
    const QString trimmed = text::trimmedBlanks(name, true);
    if (trimmed.isEmpty())
        copy.group.reset();
    else
        copy.group = trimmed;
    (void)writeInfo(copy);
    reload();
}

void Library::saveMemo(const Recording &recording, const QString &text)
{
    const QString path = recording.filePath(QStringLiteral("memo.txt"));
    if (text::trimmedWhitespace(text).isEmpty())
        QFile::remove(path);
    else
        (void)fileio::writeTextAtomically(path, text);
}

static QString stampOf(const QDateTime &date)
{
    // Only ASCII digits and a fixed pattern: no locale can change it.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

static bool anythingAt(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString Library::makeId(const QDateTime &date)
{
    const QString stamp = stampOf(date);
    const QString root = recordingsRoot() + u'/';
    QString candidate = stamp;
    for (int n = 2; anythingAt(root + candidate); ++n)
        candidate = stamp + u'_' + QString::number(n);
    return candidate;
}

std::optional<QString> Library::createRecordingFolder(const QDateTime &date)
{
    const QString root = recordingsRoot();
    QDir().mkpath(root); // the root may have been removed since start-up
    const QString stamp = stampOf(date);
    QString candidate = stamp;
    for (int n = 2;; ++n) {
        if (::mkdir(QFile::encodeName(root + u'/' + candidate).constData(), 0755) == 0)
            return candidate;
        if (errno != EEXIST)
            return std::nullopt;
        candidate = stamp + u'_' + QString::number(n);
    }
}

Result<void> Library::writeInfo(const Recording &recording)
{
    const auto bytes = recording.encode();
    if (!bytes || !text::isSinglePathComponent(recording.id))
        return Error{domains::quorvix, 1, QStringLiteral("記録を保存できませんでした")};
    return fileio::writeAtomically(recording.filePath(QStringLiteral("info.json")), *bytes);
}

} // namespace harklog
