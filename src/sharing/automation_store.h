#pragma once

#include "automation_rule.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Where automation rules are kept: all of them together as one JSON array
// under the preferences key "automationRules".
namespace harklog::automation {

// The stored list; empty when nothing is stored or it does not decode.
QList<AutomationRule> load();
// Replaces the stored list.
void save(const QList<AutomationRule> &rules);

// The stored form: a compact JSON array with every key of every rule.
QByteArray encode(const QList<AutomationRule> &rules);
// Absent unless every element carries all twelve keys with their types.
std::optional<QList<AutomationRule>> decode(const QByteArray &bytes);

} // namespace harklog::automation
