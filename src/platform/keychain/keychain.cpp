/*
 * Wraps the secret backend in Qt types. Accounts and values go to it as UTF-8 under the fixed
 * service name. Its three statuses become a value, an empty optional or one fixed error. read()
 * turns every failure into no value, and write() chooses between storing and clearing by whether
 * the value has any text. The Slack webhook functions prefer the stored item and fall back to the
 * preference. The async forms run the same calls on one private worker thread.
 */
#include "keychain.h"
#include "keychain_strings.h"

#include "common/text.h"
#include "platform/preferences.h"
#include "secret_backend.h"
#include "platform/preference_keys.h"

#include <QCoro/QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace harklog::keychain {
namespace {

Error unusable()
{
    return Error{domains::quorvix, 1, strings::keychain::unusable};
}

std::string toStd(const QString &s)
{
    return s.toUtf8().toStdString();
}

// One worker: the store is used one call at a time, never on the main thread
// and never on the global pool.
QThreadPool *pool()
{
    static QThreadPool *p = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        // An idle worker thread ends after 5 s and is started again on the next call.
        created->setExpiryTimeout(5000);
        return created;
    }();
    return p;
}

} // namespace

Result<std::optional<QString>> lookup(const QString &account)
{
    const backend::Lookup found = backend::lookup(toStd(service), toStd(account));
    switch (found.status) {
    case backend::Status::Ok:
        return text::decodeUtf8(QByteArrayView(found.value.data(), qsizetype(found.value.size())));
    case backend::Status::Missing:
        return std::optional<QString>();
    // Unusable leaves the switch, so the error is returned after it; so is any status value the
    // switch does not list.
    case backend::Status::Unusable:
        break;
    }
    return unusable();
}

std::optional<QString> read(const QString &account)
{
    const auto found = lookup(account);
    // A missing item and an unusable store give the same empty result here.
    return found.ok() ? found.value() : std::nullopt;
}

Result<void> write(const QString &account, const std::optional<QString> &value)
{
    // An empty text counts as absent: writing "" clears the item instead of storing an empty
    // secret.
    const auto status = value && !value->isEmpty() ? backend::store(toStd(service), toStd(account), toStd(*value))
                                                   : backend::clear(toStd(service), toStd(account));
    if (status == backend::Status::Unusable)
        return unusable();
    return {};
}

QString slackWebhookURL()
{
    if (auto stored = read(slackWebhookAccount))
        return *stored;
    // Reached when nothing is stored or the store cannot be read.
    return Preferences::instance().string(prefs::slackWebhook);
}

Result<void> setSlackWebhookURL(const QString &url)
{
    auto written = write(slackWebhookAccount, url);
    // On failure the preference is left alone, so the old address can still be read from there.
    if (!written)
        return written;
    Preferences::instance().remove(prefs::slackWebhook);
    return {};
}

QCoro::Task<std::optional<QString>> readAsync(QString account)
{
    // The future is a named local: g++ 12 destroys a temporary in a co_await
    // expression twice, which here would release the captured texts twice.
    QFuture<std::optional<QString>> future = QtConcurrent::run(pool(), [account] { return read(account); });
    co_return co_await future;
}

QCoro::Task<Result<void>> writeAsync(QString account, std::optional<QString> value)
{
    QFuture<Result<void>> future = QtConcurrent::run(pool(), [account, value] { return write(account, value); });
    co_return co_await future;
}

QCoro::Task<QString> slackWebhookURLAsync()
{
    // Only the keychain read runs on the pool; the preference fallback is read on the caller's
    // thread.
    const std::optional<QString> stored = co_await readAsync(slackWebhookAccount);
    if (stored)
        co_return *stored;
    co_return Preferences::instance().string(prefs::slackWebhook);
}

QCoro::Task<Result<void>> setSlackWebhookURLAsync(QString url)
{
    // The text becomes a present optional, and write() clears the item when that text is empty.
    Result<void> written = co_await writeAsync(slackWebhookAccount, url);
    if (written)
        Preferences::instance().remove(prefs::slackWebhook);
    co_return written;
}

} // namespace harklog::keychain
