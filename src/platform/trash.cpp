/*
 * Moves a file or folder to the trash through QFile::moveToTrash.
 */
#include "trash.h"

#include <QFile>

namespace harklog::platform {

bool moveToTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}

} // namespace harklog::platform
