#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace harklog {

// None when the local model can be used now, else the reason to show. Reads
// the cached state only (a refresh runs in the background), so it is cheap
// enough for any view to ask.
std::optional<QString> onDeviceAIUnavailableReason();

// `text` cut into consecutive pieces of `size` characters (the last holds the
// rest); no pieces for an empty text.
QStringList chunks(const QString &text, int size);

// A summary after `templateName` by the local model: one piece of 1,200
// characters directly, several pieces each summarised and then summarised
// once more. `progress` gets "まとめています k/n" before each step and the
// final pass's text. Fails with the reason when the model is unavailable, or
// with the first failing call's error.
QCoro::Task<Result<QString>> summarizeOnDevice(QString transcript, QString templateName, QString context,
                                               std::function<void(QString)> progress);

// Up to three tags for a summary, reusing existing tags where they match;
// none when the model is unavailable or fails.
QCoro::Task<QStringList> suggestTags(QString summary, QStringList existing);
// The tags in a model's answer (split, cleaned, filtered, matched to `existing`).
QStringList tagsFromAnswer(const QString &answer, const QStringList &existing);

} // namespace harklog
