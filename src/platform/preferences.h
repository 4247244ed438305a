#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace harklog {

// The preferences store: an INI file under $XDG_CONFIG_HOME/Quorvix/Quorvix.ini,
// readable by the user alone. Values are read at the moment of use.
class Preferences : public QObject {
    Q_OBJECT
public:
    static Preferences &instance();

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    QString string(const QString &key, const QString &fallback = {}) const;
    bool boolean(const QString &key, bool fallback) const;
    QByteArray bytes(const QString &key) const;
    bool contains(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Reads the file again where it changed on disk: values are cached between
    // the program's own writes, and other programs may write the file too.
    void reload();
    // Re-reads the file; tests use it after pointing XDG_CONFIG_HOME elsewhere.
    void reopen();
    QString fileName() const;

signals:
    void changed(const QString &key);

private:
    Preferences();
    void persist();

    std::unique_ptr<QSettings> m_settings;
};

namespace prefs {
// The addresses of a list typed as "a@x.jp, b@y.jp" or "a@x.jp b@y.jp": split at
// commas (also full-width and 、) and at any blank, empty pieces dropped.
QStringList splitAddresses(const QString &text);
} // namespace prefs

} // namespace harklog
