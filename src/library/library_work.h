#pragma once

// Internal to the library: where its blocking file and audio work runs, and
// how a failed system call reads to the user.

#include "library_strings.h"

#include <QString>
#include <QThreadPool>

#include <cerrno>

namespace harklog::detail {

// Copies, probes and mixdowns run here, never on the main thread nor on the
// global pool (which the application waits for at exit).
inline QThreadPool &libraryPool()
{
    static QThreadPool pool;
    return pool;
}

// A short Japanese reason for an errno value, for use after a fixed prefix.
inline QString describeErrno(int err, const QString &fallback)
{
    switch (err) {
    case ENOENT:
        return strings::library::fileMissing;
    case EACCES:
    case EPERM:
        return strings::library::noPermission;
    case ENOSPC:
    case EDQUOT:
        return strings::library::diskFull;
    case EROFS:
        return strings::library::readOnly;
    case EISDIR:
    case ENODEV:
    case ENXIO:
        return strings::library::notRegularFile;
    default:
        return fallback;
    }
}

// Copies all of `in` (an open regular file) into a new file `path`, which must
// not exist yet. Returns 0, or the errno of the failure (the partial file is removed).
int copyFileDescriptor(int in, const QString &path);

} // namespace harklog::detail
