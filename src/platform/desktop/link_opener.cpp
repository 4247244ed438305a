/*
 * Filters links before they reach openUrl. Only absolute http or https addresses with a host, and
 * mailto addresses with a non-empty path, pass; every other link returns false.
 */
#include "link_opener.h"

#include "desktop.h"

namespace harklog::desktop {

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    // The scheme is lower-cased, so "HTTPS" passes too.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

bool openLink(const QUrl &url)
{
    if (!isOpenableLink(url))
        return false;
    return openUrl(url);
}

} // namespace harklog::desktop
