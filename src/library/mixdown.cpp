/*
 * Runs the mixdown of tracks on the library pool and copies an already open file into a new file.
 * The copy reads until end of file, retries reads and writes interrupted by EINTR, and on any
 * failure removes the file it created. It returns the failing errno, or 0.
 */
#include "library.h"
#include "library_work.h"

#include "platform/audio/audio_mix.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace harklog {

QCoro::Task<> Library::mix(QStringList files, QString into)
{
    // mixToM4a's result is discarded. Callers learn of success only from whether `into` exists.
    QFuture<void> work =
        QtConcurrent::run(&detail::libraryPool(), [files, into] { (void)audio::mixToM4a(files, into); });
    co_await work;
}

namespace detail {

int copyFileDescriptor(int in, const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    // O_EXCL makes the open fail with EEXIST when `path` exists, so the copy never overwrites or
    // shares a file.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return errno;
    int err = 0;
    // The buffer is 64 KiB on the stack.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        // Partial writes advance `done` until the chunk is written.
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                err = errno;
            else if (w > 0)
                done += w;
        }
        if (err)
            break;
    }
    // An error from close counts only when nothing failed earlier, so the first errno is returned.
    if (::close(out) != 0 && !err)
        err = errno;
    if (err)
        ::unlink(target.constData());
    return err;
}

} // namespace detail
} // namespace harklog
