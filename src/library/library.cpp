/*
 * Keeps the in-memory list of recordings read from the recordings root, plus the message shown
 * with it, and writes changes back to each recording's folder. Methods that change a recording
 * write to disk first and change m_items only after the write succeeded. They then emit
 * itemsChanged when the list changes or recordingChanged/textsChanged for one item. New folder
 * names come from the recording date through firstFreeName, with a numbered suffix when a name is
 * taken.
 */
#include "library.h"
#include "library_strings.h"
#include "library_work.h"
#include "recording_files.h"

#include "common/common_strings.h"
#include "common/fileio.h"
#include "common/text.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace harklog {

Library::Library(QObject *parent) : QObject(parent)
{
    reload();
}

QString Library::recordingsRoot()
{
    // Computed once per process, on the first call, and the folder is created only then.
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

// Leaves the list empty and unread, so a later adopt() is accepted.
Library::Library(Unread, QObject *parent) : QObject(parent) {}

QList<Recording> Library::read()
{
    return recording_files::scan(recordingsRoot());
}

void Library::reload()
{
    m_items = read();
    m_read = true;
    emit itemsChanged();
}

void Library::adopt(QList<Recording> items)
{
    // Once the list has been read or adopted, adopt calls are ignored; reload() still replaces the
    // list.
    if (m_read)
        return;
    m_items = std::move(items);
    m_read = true;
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
        // For example, U+1F600 is D83D DE00 in UTF-16, which sorts below FF21, yet as a code point
        // 0x1F600 comes after 0xFF21.
        const QList<uint> x = a.toUcs4(), y = b.toUcs4();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    // unique removes only adjacent equal names, which the sort has made neighbours, so recordings
    // sharing a group give one entry.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<Recording> Library::recording(const QString &id) const
{
    for (const Recording &r : m_items) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

// True when the recording's folder is still there: a write must never bring
// back a folder that was moved to the Trash.
static bool folderExists(const QString &id)
{
    if (!text::isSinglePathComponent(id))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(Library::recordingsRoot() + u'/' + id).constData(), &st) == 0
        && S_ISDIR(st.st_mode);
}

Result<Recording> Library::updateRecording(const QString &id, const std::function<void(Recording &)> &change)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&id](const Recording &r) { return r.id == id; });
    // An id missing from the list and a folder that is gone fail the same way, so nothing is
    // written for a trashed recording.
    if (it == m_items.end() || !folderExists(id))
        return Error{domains::quorvix, 1, strings::library::recordSaveFailed};
    Recording updated = *it;
    change(updated);
    updated.id = id; // the folder name is not the caller's to change
    // The write comes before m_items changes, so a failed write leaves the in-memory list as it
    // was.
    if (Result<void> written = writeInfo(updated); !written)
        return written.error();
    if (updated.date == it->date) {
        *it = updated;
        emit recordingChanged(id);
    } else {
        // A new date moves the item: keep the newest-first order.
        *it = updated;
        // stable_sort keeps the existing order among equal dates. A date change emits itemsChanged
        // instead of recordingChanged because positions may move.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Recording &a, const Recording &b) { return a.date > b.date; });
        emit itemsChanged();
    }
    return updated;
}

Result<void> Library::trash(const Recording &recording)
{
    // The move is refused unless the id names a folder inside the root. The list changes only
    // after the move has succeeded.
    if (!recording_files::folderInside(recordingsRoot(), recording.id) || !platform::moveToTrash(recording.folder()))
        return Error{domains::quorvix, 1, strings::library::trashFailed};
    const qsizetype removed =
        m_items.removeIf([&recording](const Recording &r) { return r.id == recording.id; });
    if (removed > 0)
        emit itemsChanged();
    return {};
}

Result<void> Library::setGroup(const Recording &recording, const QString &name)
{
    // Every space character counts, the full-width one an input method types included.
    const QString trimmed = text::trimmedBlanks(name, true);
    const Result<Recording> written = updateRecording(recording.id, [&trimmed](Recording &r) {
        if (trimmed.isEmpty())
            r.group.reset();
        else
            r.group = trimmed;
    });
    if (!written)
        return written.error();
    return {};
}

Result<void> Library::saveMemo(const Recording &recording, const QString &text)
{
    if (!folderExists(recording.id))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    const QString path = recording.filePath(QStringLiteral("memo.txt"));
    if (!recording_files::mayWrite(recordingsRoot(), recording.id, QStringLiteral("memo.txt")))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    // A memo of only white space is not written; its file is removed instead.
    if (!text::trimmedWhitespace(text).isEmpty()) {
        const Result<void> written = fileio::writeTextAtomically(path, text);
        if (written)
            emit textsChanged(recording.id);
        return written;
    }
    // A remove that fails because no file is there still counts as success.
    if (!QFile::remove(path) && QFile::exists(path))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    emit textsChanged(recording.id);
    return {};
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

// The first of "stamp", "stamp_2", "stamp_3", ... that `claim` takes: it
// answers true (taken), false (in use, try the next) or nothing (give up).
static std::optional<QString> firstFreeName(const QDateTime &date,
                                            const std::function<std::optional<bool>(const QString &path)> &claim)
{
    const QString stamp = stampOf(date);
    const QString root = Library::recordingsRoot() + u'/';
    QString candidate = stamp;
    // Loops until claim answers true or gives up. With "stamp" and "stamp_2" taken, the third call
    // gets "stamp_3".
    for (int n = 2;; ++n) {
        const std::optional<bool> taken = claim(root + candidate);
        if (!taken)
            return std::nullopt;
        if (*taken)
            return candidate;
        candidate = stamp + u'_' + QString::number(n);
    }
}

QString Library::makeId(const QDateTime &date)
{
    // The check only tests that nothing is at the path and reserves nothing. Because the lambda
    // always answers a bool, the optional always has a value here.
    return *firstFreeName(date, [](const QString &path) -> std::optional<bool> { return !anythingAt(path); });
}

std::optional<QString> Library::createRecordingFolder(const QDateTime &date)
{
    QDir().mkpath(recordingsRoot()); // the root may have been removed since start-up
    return firstFreeName(date, [](const QString &path) -> std::optional<bool> {
        // mkdir both tests the name and takes it in one step. EEXIST moves on to the next suffix;
        // any other error gives up with absent.
        if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        return std::nullopt;
    });
}

Result<void> Library::writeInfo(const Recording &recording)
{
    const auto bytes = recording.encode();
    // An id that is not a single path component would put info.json outside its folder, so it is
    // refused along with a failed encode.
    if (!bytes || !text::isSinglePathComponent(recording.id))
        return Error{domains::quorvix, 1, strings::library::recordSaveFailed};
    // Never through a link, nor into a folder that really lies elsewhere.
    if (!recording_files::mayWrite(recordingsRoot(), recording.id, QStringLiteral("info.json")))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    return fileio::writeAtomically(recording.filePath(QStringLiteral("info.json")), *bytes);
}

} // namespace harklog
