#pragma once

#include <QUrl>

// The one way a link shown in the program is opened. Summaries, answers and
// transcripts come from language models and hand edits, so only web and mail
// addresses open; anything else (file:, javascript:, custom schemes that
// start programs) is refused.
namespace harklog::desktop {

// True for an http or https address with a host, or a mailto address.
bool isOpenableLink(const QUrl &url);

// Opens an openable link with the user's application for it; false when the
// link is refused or nothing could be started.
bool openLink(const QUrl &url);

} // namespace harklog::desktop
