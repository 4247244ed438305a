#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The credential store: text items kept as generic passwords of the service
// "Quorvix" on the desktop's Secret Service (gnome-keyring, KWallet, ...).
//
// The plain functions talk to the store synchronously: call them off the main
// thread (a worker, or through the *Async forms, which run them on a private
// single-thread pool so that the store is used one call at a time).
namespace harklog::keychain {

inline const QString service = QStringLiteral("Quorvix");
inline const QString notionTokenAccount = QStringLiteral("notionToken");
inline const QString slackWebhookAccount = QStringLiteral("slackWebhook");

// The item's text; none when it is missing, unreadable or not UTF-8, and also
// when the store cannot be used.
std::optional<QString> read(const QString &account);

// Like read(), but tells a missing item (an empty optional) from a store that
// cannot be used (an error).
Result<std::optional<QString>> lookup(const QString &account);

// Stores `value` under `account`; an empty or absent value removes the item.
// The new value is stored before any older copy is removed, so a failure
// leaves the previous value in place. Fails with a fixed Japanese message
// when the store cannot be used.
Result<void> write(const QString &account, const std::optional<QString> &value);

// The Slack incoming-webhook address: the stored item, else the address that
// earlier settings left in the preferences, else the empty text.
QString slackWebhookURL();
// Stores the address (empty removes it) and, only once that succeeded, drops
// the copy in the preferences so that it never comes back from there.
Result<void> setSlackWebhookURL(const QString &url);

// The same, off the calling thread; the caller resumes on its own thread.
QCoro::Task<std::optional<QString>> readAsync(QString account);
QCoro::Task<Result<void>> writeAsync(QString account, std::optional<QString> value);
QCoro::Task<QString> slackWebhookURLAsync();
QCoro::Task<Result<void>> setSlackWebhookURLAsync(QString url);

} // namespace harklog::keychain
