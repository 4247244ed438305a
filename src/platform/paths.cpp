#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace harklog::paths {

QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvix");
}

QString recordingsRoot()
{
    return dataRoot() + QStringLiteral("/recordings");
}

QString modelsRoot()
{
    return dataRoot() + QStringLiteral("/models");
}

QString calendarsRoot()
{
    return dataRoot() + QStringLiteral("/calendars");
}

QString home()
{
    return QDir::homePath();
}

QString temporary()
{
    return QDir::tempPath();
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace harklog::paths
