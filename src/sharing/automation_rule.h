#pragma once

#include "library/recording.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace harklog {

// One automation rule: up to four conditions on a recording, up to four
// destinations and whether to ask before sending. All rules are stored
// together as one JSON array under the preferences key "automationRules".
struct AutomationRule {
    QUuid id = QUuid::createUuid();
    QString name;
    bool enabled = true;
    // Conditions; an empty text sets none.
    QString folder;
    QString tag;
    QString titleContains;
    QString domain;
    // Destinations, in the order they are sent to.
    bool toSlackWebhook = false;
    QString slackChannelID;
    QString webhookURL;
    bool toNotion = false;
    bool confirm = true;

    // A rule as the editor creates it: a fresh id and the default name.
    static AutomationRule make();

    bool operator==(const AutomationRule &) const = default;

    // The stored list; empty when nothing is stored or it does not decode.
    static QList<AutomationRule> loadAll();
    // Replaces the stored list.
    static void saveAll(const QList<AutomationRule> &rules);

    // The stored form: a compact JSON array with every key of every rule.
    static QByteArray encodeAll(const QList<AutomationRule> &rules);
    // Absent unless every element carries all twelve keys with their types.
    static std::optional<QList<AutomationRule>> decodeAll(const QByteArray &bytes);

    // Whether the rule applies to `recording`.
    bool matches(const Recording &recording) const;
    // One display label per destination, in destination order.
    QStringList destinationLabels() const;
    // The stored rules that apply to `recording` and send somewhere, in stored order.
    static QList<AutomationRule> matching(const Recording &recording);

    // Sends the summary to every destination of the rule, one after the
    // other; one line per destination. Never fails as a whole. The task
    // holds its own copy of the rule.
    QCoro::Task<QStringList> run(const Recording &recording, const QString &summary) const;
};

size_t qHash(const AutomationRule &rule, size_t seed = 0);

} // namespace harklog
