/*
 * File helpers: atomic replacement through QSaveFile, real-path lookup, a check that one path lies
 * below another, and bounded reads that open without blocking. readBytes ties these together. It
 * opens a descriptor, checks the file's type and size with fstat, and optionally checks its real
 * path through /proc against a folder. It then reads in growing chunks up to one byte past the
 * limit, so a file that is too large is detected.
 */
#include "fileio.h"

#include "common_strings.h"
#include "text.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog::fileio {

Result<void> writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    // A short write cancels the save, so the temporary file is discarded and the target stays as
    // it was.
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

QString canonicalPath(const QString &path)
{
    // With a null buffer, realpath allocates the result, which must be released with free; it
    // fails for a path that does not exist.
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString out = QFile::decodeName(real);
    std::free(real);
    return out;
}

bool isInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // A matching prefix alone is not enough. With folder "/a/b", "/a/bc" shares the prefix, but
    // the next character is 'c' rather than '/', so it is outside; "/a/b/c" passes.
    return path.startsWith(folder) && (folder.endsWith(u'/') || path.at(folder.size()) == u'/');
}

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Where an open file really is: the kernel's own name for it, after every link.
QString realPathOf(int fd)
{
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    // A result that fills the buffer may have been cut short, so it is rejected along with errors.
    if (n <= 0 || n >= ssize_t(sizeof buffer - 1))
        return {};
    return QFile::decodeName(QByteArray(buffer, n));
}

} // namespace

std::optional<QByteArray> readBytes(const QString &path, qint64 maxBytes, const QString &insideFolder)
{
    // Non-blocking, so that a FIFO put where a file should be never stalls the
    // caller; the type is checked on what was actually opened.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat st;
    // fstat runs on the open descriptor, so the checks apply to the very file that will be read.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes)
        return std::nullopt;
    if (!insideFolder.isEmpty() && !isInside(realPathOf(file.fd), insideFolder))
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The file may have grown since fstat: read on, within the limit.
            if (done >= maxBytes + 1)
                break;
            // The buffer grows by doubling, to at least 4096 bytes and at most maxBytes + 1. For
            // example, with maxBytes 10000 and a file that has grown from empty, the sizes are
            // 4096, 8192, then 10001; reading that extra byte shows the file is over the limit.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(done * 2, 4096))));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        done += n;
    }
    if (done > maxBytes)
        return std::nullopt;
    bytes.resize(qsizetype(done));
    return bytes;
}

std::optional<QString> readText(const QString &path, qint64 maxBytes, const QString &insideFolder)
{
    auto bytes = readBytes(path, maxBytes, insideFolder);
    if (!bytes)
        return std::nullopt;
    return text::decodeUtf8(*bytes);
}

} // namespace harklog::fileio
