/*
 * Keeps the program's light or dark palette in step with the desktop's appearance portal over the
 * session D-Bus. followDesktop() applies the current palette, subscribes to the portal's
 * SettingChanged signal and reads color-scheme once without blocking. Both the reply and later
 * changes pass through fromPortalValue() into setColorScheme(), which sets the application palette
 * and announces real changes. The scheme stays light until the portal answers.
 */
#include "appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace harklog {

namespace {

// The settings portal's service, object path and interface, then the group and key of its
// light/dark setting.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps its value in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Peels nested QDBusVariant layers, at most three, and stops at the first value that is not
    // one. For example, a variant holding a variant holding 1 comes out as 1 after two rounds.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

Appearance &Appearance::instance()
{
    // Created on first call and never deleted, so the reference stays valid for the rest of the
    // program.
    static Appearance *appearance = new Appearance;
    return *appearance;
}

std::optional<ColorScheme> Appearance::fromPortalValue(const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    // A value that is not a number gives nothing, as does any number other than 0, 1 or 2; callers
    // then keep the scheme they have.
    const uint number = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    switch (number) {
    case 0: // no preference: the program's own default
    case 2:
        return ColorScheme::Light;
    case 1:
        return ColorScheme::Dark;
    default:
        return std::nullopt;
    }
}

QPalette Appearance::palette(ColorScheme scheme)
{
    // Starts from a default palette. Each setColor(role, colour) below sets that role in every
    // colour group, so the disabled text colours must come last to override them.
    QPalette p;
    if (scheme == ColorScheme::Light) {
        const QColor window(0xef, 0xef, 0xef);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, Qt::black);
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7));
        p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        p.setColor(QPalette::ToolTipText, Qt::black);
        p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Button, window);
        p.setColor(QPalette::ButtonText, Qt::black);
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Light, Qt::white);
        p.setColor(QPalette::Midlight, QColor(0xca, 0xca, 0xca));
        p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
        p.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
        p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
        p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x1a, 0x5f, 0xb4));
        p.setColor(QPalette::LinkVisited, QColor(0x6b, 0x3f, 0xa0));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor(0xbe, 0xbe, 0xbe));
    } else {
        const QColor window(0x2a, 0x2a, 0x2c);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
        p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
        p.setColor(QPalette::ToolTipText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 128));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::BrightText, Qt::white);
        p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
        p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x42));
        p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
        p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        p.setColor(QPalette::Shadow, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xc4));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
        p.setColor(QPalette::LinkVisited, QColor(0xb4, 0x9a, 0xe0));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x72));
    }
    return p;
}

void Appearance::setColorScheme(ColorScheme scheme)
{
    // The palette is applied even when the scheme is unchanged, so the first call sets it, but the
    // signal fires only on a real change. Without an application object, only the stored scheme
    // changes.
    const bool changed = scheme != m_scheme;
    m_scheme = scheme;
    if (qGuiApp)
        QGuiApplication::setPalette(palette(scheme));
    if (changed)
        emit colorSchemeChanged(scheme);
}

void Appearance::followDesktop()
{
    // Only the first call subscribes and reads; later calls return at once.
    if (m_following)
        return;
    m_following = true;
    // Applied before any D-Bus work, so the palette is in place even without a session bus or
    // portal.
    if (qGuiApp)
        QGuiApplication::setPalette(palette(m_scheme));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A slot taking a variant is refused until the variant's type is known
    // by name, which nothing before this may have done.
    qRegisterMetaType<QDBusVariant>();
    // A failed subscription is only logged; the one-time read below still runs.
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(portalSettingChanged(QString, QString, QDBusVariant))))
        qWarning("appearance: cannot follow the desktop's changes of light and dark");
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // Asynchronous call with a 2000 ms timeout. The watcher is a child of this object and is
    // deleted once it has finished.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error reply, such as a timeout or a missing portal, or an empty reply leaves the
        // scheme unchanged.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (const auto scheme = fromPortalValue(reply.arguments().constFirst()))
            setColorScheme(*scheme);
    });
}

void Appearance::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal reports every setting change. Only the appearance group's color-scheme key is
    // acted on, and an unknown value is ignored.
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    if (const auto scheme = fromPortalValue(value.variant()))
        setColorScheme(*scheme);
}

} // namespace harklog
