/*
 * Wraps one QSettings INI store in a single object for the whole program: reads go straight to
 * QSettings, while every write or removal is synced to disk at once, the file is set to owner read
 * and write, and changed(key) is emitted. Because writes never stay pending, reload can rely on
 * sync() to pick up edits made by other programs.
 */
#include "preferences.h"

#include <QFile>

#include <utility>

namespace harklog {

Preferences &Preferences::instance()
{
    // Made on the first call and never deleted.
    static Preferences *prefs = new Preferences;
    return *prefs;
}

Preferences::Preferences()
{
    reopen();
}

void Preferences::reopen()
{
    // Replaces the store and drops whatever the old QSettings had cached.
    m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Quorvix"), QStringLiteral("Quorvix"));
}

void Preferences::reload()
{
    // With nothing of ours pending, QSettings::sync() reads the file afresh.
    m_settings->sync();
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}

QVariant Preferences::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(key, fallback);
}

QString Preferences::string(const QString &key, const QString &fallback) const
{
    return m_settings->value(key, fallback).toString();
}

bool Preferences::boolean(const QString &key, bool fallback) const
{
    return m_settings->value(key, fallback).toBool();
}

QByteArray Preferences::bytes(const QString &key) const
{
    return m_settings->value(key).toByteArray();
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    persist();
    emit changed(key);
}

void Preferences::remove(const QString &key)
{
    m_settings->remove(key);
    persist();
    emit changed(key);
}

void Preferences::persist()
{
    m_settings->sync();
    // Applied again after each sync, so the file is owner-only however it came to be written.
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QStringList prefs::splitAddresses(const QString &text)
{
    QStringList out;
    QString piece;
    for (const QChar c : text) {
        if (c.isSpace() || c == u',' || c == u'\uFF0C' || c == u'\u3001') {
            if (!piece.isEmpty())
                out.append(std::exchange(piece, QString()));
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        out.append(piece);
    return out;
}

} // namespace harklog
