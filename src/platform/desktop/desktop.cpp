#include "desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace harklog::desktop {

bool openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void copyText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace harklog::desktop
