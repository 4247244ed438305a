#pragma once

#include <QObject>
#include <QPalette>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace harklog {

enum class ColorScheme { Light, Dark };

// Light or dark, following the desktop. Qt 6.4 does not follow the
// appearance portal by itself, so this reads its "color-scheme" setting
// (org.freedesktop.appearance) once, listens for changes, and sets the
// application palette to match. Without a portal the program stays light.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance &instance();

    ColorScheme colorScheme() const { return m_scheme; }

    // Starts following the desktop: asks the portal (without blocking) and
    // subscribes to its changes. Call once the application object exists.
    void followDesktop();

    // Sets the scheme and the application palette (the screenshot tool and
    // tests choose one directly).
    void setColorScheme(ColorScheme scheme);

    // The portal's value (0 no preference, 1 dark, 2 light); nothing for a
    // value it does not define.
    static std::optional<ColorScheme> fromPortalValue(const QVariant &value);

    // The palette the program uses in each scheme.
    static QPalette palette(ColorScheme scheme);

signals:
    void colorSchemeChanged(harklog::ColorScheme scheme);

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    Appearance() = default;
    ColorScheme m_scheme = ColorScheme::Light;
    bool m_following = false;
};

} // namespace harklog
