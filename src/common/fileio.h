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

// Whole file as bytes; absent when it cannot be read.
std::optional<QByteArray> readBytes(const QString &path);
// Whole file as UTF-8 text; absent when missing, unreadable or not valid UTF-8.
std::optional<QString> readText(const QString &path);

} // namespace harklog::fileio
