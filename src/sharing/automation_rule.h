#pragma once

#include "library/recording.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace harklog {

// One automation rule: up to four conditions on a recording, up to four
// destinations and whether to ask before sending. Plain values: storage is in
// automation_store.h, sending in rule_runner.h.
struct AutomationRule {
    // Null until make() or the stored form gives it one.
    QUuid id;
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

    // Whether the rule applies to `recording`.
    bool matches(const Recording &recording) const;
    // One display label per destination, in destination order.
    QStringList destinationLabels() const;
};

size_t qHash(const AutomationRule &rule, size_t seed = 0);

// The rules of `rules` that apply to `recording` and send somewhere, in their order.
QList<AutomationRule> matchingRules(const QList<AutomationRule> &rules, const Recording &recording);

} // namespace harklog
