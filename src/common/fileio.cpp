#include "fileio.h"

#include "strings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace harklog::fileio {

Result<void> writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{domains::quorvix, 1, strings::fileWriteFailed};
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return Error{domains::quorvix, 1, strings::fileWriteFailed};
    }
    if (!file.commit())
        return Error{domains::quorvix, 1, strings::fileWriteFailed};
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

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

std::optional<QString> readText(const QString &path)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace harklog::fileio
