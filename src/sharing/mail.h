#pragma once

#include "common/error.h"
#include "library/recording.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace harklog::sharing {

// The attendees' mail addresses, in attendee order: the part in angle
// brackets, else an entry with an at sign as a whole.
QStringList emailAddresses(const Recording &recording);

// Has Claude write a thank-you mail as a Gmail draft (never sent). The
// result is Claude's answer (the draft's link or a short confirmation).
QCoro::Task<Result<QString>> createGmailDraft(Recording recording, QString summary, QStringList addresses);

// The "mailto:" link of the thank-you mail; each part is encoded on its own, so
// no address, title or summary can add recipients or header fields.
QUrl thankYouMailUrl(const Recording &recording, const QString &summary, const QStringList &addresses);
// Opens that link in the user's mail program. Needs a QGuiApplication.
void openThankYouMail(const Recording &recording, const QString &summary, const QStringList &addresses);

} // namespace harklog::sharing
