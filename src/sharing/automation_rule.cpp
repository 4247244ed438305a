/*
 * Decides whether an automation rule applies to a recording and where it sends. matches() tests
 * the conditions in a fixed order (enabled, folder, tag, title, domain) and stops at the first one
 * not met; folder, tag and title are compared in Unicode NFC form, and all three comparisons are
 * case-sensitive. destinationLabels() gives one label per set destination. matchingRules() keeps
 * only rules that both match and have at least one label, so a matching rule with no destination
 * is never returned.
 */
#include "automation_rule.h"

#include "automation_strings.h"
#include "sharing_strings.h"
#include "mail.h"

#include <QUrl>

namespace harklog {

namespace S = strings::automation;

AutomationRule AutomationRule::make()
{
    AutomationRule rule;
    rule.id = QUuid::createUuid();
    rule.name = S::newRuleName;
    return rule;
}

size_t qHash(const AutomationRule &r, size_t seed)
{
    // The first seven fields go into the seed, then the last five on top of it; all twelve fields
    // take part, as in the defaulted operator==, so equal rules hash equal.
    seed = qHashMulti(seed, r.id, r.name, r.enabled, r.folder, r.tag, r.titleContains, r.domain);
    return qHashMulti(seed, r.toSlackWebhook, r.slackChannelID, r.webhookURL, r.toNotion, r.confirm);
}

// ---- matching -----------------------------------------------------------

// Texts typed on different systems may carry the same letters in composed or
// decomposed form (が as one code point or two); compare them alike.
static QString canonical(const QString &s)
{
    return s.normalized(QString::NormalizationForm_C);
}

bool AutomationRule::matches(const Recording &recording) const
{
    if (!enabled)
        return false;

    if (!folder.isEmpty()) {
        // A recording with no folder never meets a rule that names one, and the folder must be
        // equal as a whole, not merely contained.
        if (!recording.group || canonical(*recording.group) != canonical(folder))
            return false;
    }

    if (!tag.isEmpty()) {
        const QString part = canonical(tag);
        bool found = false;
        // An absent tag list counts as empty, so it fails any tag condition.
        for (const QString &t : recording.tags.value_or(QStringList{})) {
            // A substring test: the condition "plan" is met by a recording tag "planning".
            if (canonical(t).contains(part)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    // Substring test like the tag, but on the single title text.
    if (!titleContains.isEmpty() && !canonical(recording.title).contains(canonical(titleContains)))
        return false;

    if (!domain.isEmpty()) {
        // The domain itself or any subdomain of it, never a longer name that
        // merely ends in the same letters.
        const QString d = domain.toLower();
        const QString atD = u'@' + d;
        const QString dotD = u'.' + d;
        bool found = false;
        for (const QString &address : sharing::emailAddresses(recording)) {
            const QString a = address.toLower();
            if (a.endsWith(atD) || a.endsWith(dotD)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

    return true;
}

QStringList AutomationRule::destinationLabels() const
{
    QStringList labels;
    if (toSlackWebhook)
        labels.append(S::labelSlackWebhook);
    if (!slackChannelID.isEmpty())
        labels.append(strings::sharing::slackLabelChannelPrefix + slackChannelID);
    if (!webhookURL.isEmpty()) {
        const QUrl url(webhookURL);
        const QString host = url.isValid() ? url.host() : QString();
        labels.append(S::labelWebhookPrefix + (host.isEmpty() ? webhookURL : host) + S::labelWebhookSuffix);
    }
    if (toNotion)
        labels.append(S::labelNotion);
    return labels;
}

QList<AutomationRule> matchingRules(const QList<AutomationRule> &rules, const Recording &recording)
{
    QList<AutomationRule> out;
    for (const AutomationRule &rule : rules) {
        // Building the labels here is what drops rules that match but send nowhere.
        if (rule.matches(recording) && !rule.destinationLabels().isEmpty())
            out.append(rule);
    }
    return out;
}

} // namespace harklog
