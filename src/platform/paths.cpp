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

QString stateRoot()
{
    // Qt 6.4 knows no state location: read the variable as the XDG base
    // directory rules say, ignoring a relative value.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Quorvix");
}

QString capturesRoot()
{
    return stateRoot() + QStringLiteral("/captures");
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
