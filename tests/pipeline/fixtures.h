#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The expected texts kept beside the pipeline tests.
inline QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(HARKLOG_PIPELINE_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}
