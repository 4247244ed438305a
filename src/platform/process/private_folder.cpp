/*
 * Makes a uniquely named owner-only folder under the temporary folder and ties its life to a
 * move-only owner. The destructor and move assignment delete the folder with everything in it. A
 * moved-from owner holds an empty path, so it deletes nothing. createFile writes whole files into
 * the folder and never reuses a name.
 */
#include "private_folder.h"

#include "common/common_strings.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harklog::process {

std::optional<PrivateFolder> PrivateFolder::create(const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(paths::temporary() + u'/' + prefix + QStringLiteral("XXXXXX"));
    // mkdtemp makes the folder with mode 0700 and fails rather than reuse a name.
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    // mkdtemp replaced the Xs in pattern in place, so pattern now holds the real path.
    return PrivateFolder(QFile::decodeName(pattern));
}

PrivateFolder::PrivateFolder(PrivateFolder &&other) noexcept : m_path(std::exchange(other.m_path, QString()))
{
}

PrivateFolder &PrivateFolder::operator=(PrivateFolder &&other) noexcept
{
    if (this != &other) {
        // The folder this object held is deleted before it takes over the other's.
        remove();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

PrivateFolder::~PrivateFolder()
{
    remove();
}

QString PrivateFolder::filePath(const QString &name) const
{
    return m_path + u'/' + name;
}

Result<void> PrivateFolder::createFile(const QString &name, const QByteArray &bytes) const
{
    const Error failed{domains::quorvix, 1, strings::common::fileWriteFailed};
    const QByteArray path = QFile::encodeName(filePath(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed;
    qsizetype done = 0;
    // write may store only part of the buffer, so the loop goes on from done. An interrupted call
    // is retried, while an error or a zero-byte write deletes the partial file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.constData());
            return failed;
        }
        done += n;
    }
    // A failed close also unlinks the file, so no file of doubtful content is left behind.
    if (::close(fd) != 0) {
        ::unlink(path.constData());
        return failed;
    }
    return {};
}

void PrivateFolder::remove()
{
    // Empty after a move or an earlier remove.
    if (m_path.isEmpty())
        return;
    QDir(m_path).removeRecursively();
    m_path.clear();
}

} // namespace harklog::process
