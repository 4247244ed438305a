#pragma once

#include <QString>

namespace harklog::platform {

// Moves a file or folder to the user's Trash (freedesktop trash). False on failure.
bool moveToTrash(const QString &path);

} // namespace harklog::platform
