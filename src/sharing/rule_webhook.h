#pragma once

#include "common/error.h"
#include "library/recording.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace harklog {

// The JSON object a rule's webhook receives: the recording's fields with its
// summary, memo and transcript (compact, UTF-8, members in a fixed order).
QByteArray ruleWebhookBody(const Recording &recording, const QString &summary);

// Posts ruleWebhookBody to `url`, which must be an https address as typed.
// Any 2xx answer is success: "Webhook に送りました（<host>）". No line or error
// ever carries more of the address than its host.
QCoro::Task<Result<QString>> postToWebhook(QString url, Recording recording, QString summary);

} // namespace harklog
