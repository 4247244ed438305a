#include "fileio.h"

#include "common_strings.h"
#include "text.h"

#include <QFile>
#include <QSaveFile>

namespace harklog::fileio {

Result<void> writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    }
    if (!file.commit())
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    return {};
}

Result<void> writeTextAtomically(const QString &path, const QString &text)
{
    return writeAtomically(path, text.toUtf8());
}

std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QString> readText(const QString &path)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return text::decodeUtf8(*bytes);
}

} // namespace harklog::fileio
