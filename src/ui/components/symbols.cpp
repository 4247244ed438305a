/*
 * Maps the program's symbol names to freedesktop icon theme names and renders them as
 * single-colour pictures. pixmap first makes sure a theme and its search folders are set, looks up
 * the theme name, loads the icon at the device pixel size, scales it if the theme returned another
 * size, and repaints its shape in the given colour. icon builds a normal and a disabled state from
 * two pixmap calls. An unknown symbol, or a name the theme lacks, gives a null pixmap or an empty
 * icon rather than an error.
 */
#include "symbols.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>

namespace harklog::symbols {

namespace {

const QHash<QString, QString> &registry()
{
    // Built once on first use as a function-local static; several symbols may share one theme
    // name, as both person symbols do.
    static const QHash<QString, QString> map{
        // playback
        {QStringLiteral("play.circle.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("gobackward.15"), QStringLiteral("media-seek-backward-symbolic")},
        {QStringLiteral("goforward.15"), QStringLiteral("media-seek-forward-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.slash"), QStringLiteral("microphone-disabled-symbolic")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("audio-speakers-symbolic")},
        // marks
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("square"), QStringLiteral("checkbox-symbolic")},
        {QStringLiteral("checkmark.square"), QStringLiteral("checkbox-checked-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("minus"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("pan-end-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        // documents and places
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("document-open-symbolic")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("text.badge.checkmark"), QStringLiteral("tools-check-spelling-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("tag"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("link"), QStringLiteral("insert-link-symbolic")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread-symbolic")},
        {QStringLiteral("paperplane"), QStringLiteral("mail-send-symbolic")},
        // people, time, screen, settings
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("person.2.wave.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("alarm-symbolic")},
        {QStringLiteral("video"), QStringLiteral("camera-video-symbolic")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("video-display-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape.2"), QStringLiteral("system-run-symbolic")},
    };
    return map;
}

} // namespace

QString iconName(const QString &symbol)
{
    // An unknown symbol gives an empty string, which pixmap treats as no picture.
    return registry().value(symbol);
}

QStringList knownSymbols()
{
    // Sorted because QHash keys come back in no fixed order.
    QStringList names = registry().keys();
    names.sort();
    return names;
}

void useFallbackTheme()
{
    // Only the first call changes the icon settings; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Without a desktop's platform theme (offscreen, bare X servers) Qt knows
    // neither the icon folders nor a theme: add the XDG folders and use the
    // fallback as the theme.
    QStringList paths = QIcon::themeSearchPaths();
    // Each generic data folder contributes its icons subfolder, e.g. a data folder of /usr/share
    // adds /usr/share/icons, skipped if already listed.
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dir : dataDirs) {
        const QString icons = dir + QStringLiteral("/icons");
        if (!paths.contains(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    // The fallback theme is searched when the active theme lacks a name; the theme itself is set
    // only when none is set, so a desktop's own theme stays in use.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QPixmap pixmap(const QString &symbol, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    useFallbackTheme();
    const QString name = iconName(symbol);
    if (name.isEmpty())
        return {};
    const QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull())
        return {};
    // The size in device pixels, e.g. 16 at a ratio of 1.5 asks for 24 by 24.
    const QSize device(qRound(pixelSize * devicePixelRatio), qRound(pixelSize * devicePixelRatio));
    QPixmap source = themed.pixmap(device);
    if (source.isNull())
        return {};
    // A theme may hand back its nearest available size; keeping the aspect ratio means a
    // non-square source stays non-square.
    if (source.size() != device)
        source = source.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Keep the picture's shape (its alpha) and paint it in one colour.
    QPixmap tinted(source.size());
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawPixmap(0, 0, source);
    // With SourceIn the fill keeps colour only where the drawn icon has alpha, and the result's
    // alpha is the colour's alpha times the icon's, so a fainter colour gives a fainter picture.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color);
    p.end();
    // Sets the ratio back so the pixmap's logical size is pixelSize again, e.g. 24 device pixels
    // at 1.5 lay out as 16.
    tinted.setDevicePixelRatio(devicePixelRatio);
    return tinted;
}

QIcon icon(const QString &symbol, int pixelSize, const QColor &color, const QColor &disabledColor)
{
    QIcon result;
    // Before a QGuiApplication exists the ratio is 1.0; otherwise the application's ratio is used,
    // not a particular screen's.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QPixmap normal = pixmap(symbol, pixelSize, color, dpr);
    // Without a normal picture no disabled one is attempted, so the icon stays empty.
    if (normal.isNull())
        return result;
    result.addPixmap(normal, QIcon::Normal);
    QColor off = disabledColor;
    // An invalid disabled colour falls back to the normal colour at 35 percent of its alpha, e.g.
    // an opaque colour becomes alpha 0.35.
    if (!off.isValid()) {
        off = color;
        off.setAlphaF(color.alphaF() * 0.35f);
    }
    result.addPixmap(pixmap(symbol, pixelSize, off, dpr), QIcon::Disabled);
    return result;
}

} // namespace harklog::symbols
