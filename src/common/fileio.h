#pragma once

#include "error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace harklog::fileio {

// Replaces `path` in one step: the bytes go to a temporary file in the same
// folder, which is renamed over the target only once fully written.
// A failure leaves the old file as it was.
Result<void> writeAtomically(const QString &path, const QByteArray &bytes);
Result<void> writeTextAtomically(const QString &path, const QString &text);

// Reads never take more than this unless the caller says otherwise.
inline constexpr qint64 defaultReadLimit = qint64(64) << 20;

// Whole file as bytes; absent when it cannot be read. Only regular files are
// read, and opening never blocks (a FIFO or a device reads as absent); a file
// larger than `maxBytes` reads as absent. With `insideFolder` (a canonical
// path), a file whose real path lies outside that folder reads as absent too.
std::optional<QByteArray> readBytes(const QString &path, qint64 maxBytes = defaultReadLimit,
                                    const QString &insideFolder = {});
// Whole file as UTF-8 text, read as readBytes does; absent also when not valid UTF-8.
std::optional<QString> readText(const QString &path, qint64 maxBytes = defaultReadLimit,
                                const QString &insideFolder = {});

// The real path of an existing folder or file (links resolved); empty when it has none.
QString canonicalPath(const QString &path);
// Whether `path` (canonical) is `folder` (canonical) or lies below it.
bool isInside(const QString &path, const QString &folder);

} // namespace harklog::fileio
