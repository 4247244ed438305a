/*
 * Small helpers over the desktop session: opening addresses with the user's applications, filling
 * the clipboard, showing a file in the file manager and starting a sound settings program.
 * revealInFileManager uses openUrl on the file's folder as its fallback, both when there is no
 * session bus and when the asynchronous ShowItems call fails. openSoundSettings tries up to three
 * programs, ordered by the running desktop, and stops at the first one that starts.
 */
#include "desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace harklog::desktop {

bool openUrl(const QUrl &url)
{
    // An invalid URL returns false before QDesktopServices sees it.
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void copyText(const QString &text)
{
    // When no clipboard object is returned, the text is dropped without notice.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void revealInFileManager(const QString &filePath)
{
    // The folder is worked out first so that both fallbacks open the same folder.
    const QString folder = QFileInfo(filePath).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the id is left empty.
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is slow to start never holds the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The watcher is the lambda's context object, so the lambda cannot outlive it. A reply that
    // misses the 5000 ms timeout also counts as an error and opens the folder.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            openUrl(QUrl::fromLocalFile(folder));
        watcher->deleteLater();
    });
}

bool openSoundSettings()
{
    // The sound panels of GNOME and KDE and PulseAudio's own mixer, the
    // running desktop's own first. Fixed programs and arguments, found on PATH.
    const QStringList gnome{QStringLiteral("gnome-control-center"), QStringLiteral("sound")};
    const QStringList kde{QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")};
    const QStringList mixer{QStringLiteral("pavucontrol")};
    // Upper-cased, and matched with contains, so a list such as "ubuntu:GNOME" still picks the
    // GNOME order.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    QList<QStringList> candidates;
    if (desktop.contains(QLatin1String("KDE")))
        candidates = {kde, mixer, gnome};
    else if (desktop.contains(QLatin1String("GNOME")) || desktop.contains(QLatin1String("UNITY")))
        candidates = {gnome, mixer, kde};
    else
        candidates = {mixer, gnome, kde};
    for (const QStringList &c : candidates) {
        // The first entry is the program and the rest are its arguments: for gnome,
        // "gnome-control-center" is run with "sound".
        const QString program = QStandardPaths::findExecutable(c.first());
        if (program.isEmpty())
            continue;
        // A program that is found but fails to start lets the next candidate be tried.
        if (QProcess::startDetached(program, c.mid(1)))
            return true;
    }
    return false;
}

} // namespace harklog::desktop
