#pragma once

#include "recording.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reading and writing recording folders safely, for the program and its
// companion MCP server alike. A recordings folder may hold anything a user or
// a sync tool put there: copies of folders, links, FIFOs, huge files. Nothing
// here reads or writes outside the recordings root (the root itself may be a
// link), opens anything but a regular file, blocks on one, or reads past a
// size limit fit for the file.
namespace harklog::recording_files {

inline constexpr qint64 infoLimit = qint64(1) << 20;    // "info.json"
inline constexpr qint64 textLimit = qint64(32) << 20;   // memo, transcript, summaries
inline constexpr qint64 slidesLimit = qint64(32) << 20; // "slides.json"

// Every recording under `root`, newest first; records of equal date keep the
// order of the folder listing. A folder counts when its real path lies inside
// the root and its "info.json" decodes and names the folder itself (a copied
// folder still names its original, and is left out).
QList<Recording> scan(const QString &root);
// One recording folder, by the same rules; absent when it does not count.
std::optional<Recording> load(const QString &root, const QString &id);

// A file of a recording, read within `limit`; absent when missing, not a
// regular file, larger than the limit, or really lying outside the root.
// `canonicalRoot`, the root's real path, may be passed in by callers that ask
// many times; it is worked out when empty.
std::optional<QByteArray> readFile(const QString &root, const QString &id, const QString &name, qint64 limit,
                                   const QString &canonicalRoot = {});
// The same as UTF-8 text; absent also when not valid UTF-8.
std::optional<QString> readText(const QString &root, const QString &id, const QString &name,
                                qint64 limit = textLimit, const QString &canonicalRoot = {});
// What reading a text file of a recording found: no file, its text, or a
// file that is there but cannot be read (and must not be taken for none).
struct TextFile {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    QString text;    // when Read
    qint64 size = 0; // bytes read, when Read
    QString problem; // why not, in Japanese, when Unreadable
};
// A file of a recording as UTF-8 text within `limit`, telling a missing file
// from one that is there but unreadable, too large, not UTF-8 or not a
// regular file inside the root.
TextFile readTextFile(const QString &root, const QString &id, const QString &name, qint64 limit = textLimit);

// Whether a regular file is there, really inside the root.
bool hasFile(const QString &root, const QString &id, const QString &name, const QString &canonicalRoot = {});
// The real path of a file of a recording that is a regular file really inside
// the root; absent otherwise (missing, a link leading out, a FIFO, a folder).
std::optional<QString> regularFile(const QString &root, const QString &id, const QString &name,
                                   const QString &canonicalRoot = {});

// Whether the recording's folder is a folder really inside the root.
bool folderInside(const QString &root, const QString &id);
// Whether `name` may be written in the recording's folder: the folder is
// inside the root, and `name` is absent or a regular file, never a link.
bool mayWrite(const QString &root, const QString &id, const QString &name);

} // namespace harklog::recording_files
