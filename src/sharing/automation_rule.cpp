#include "automation_rule.h"

#include "automation_strings.h"
#include "sharing_strings.h"
#include "mail.h"
#include "rule_runner.h"

#include "common/json.h"
#include "common/text.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace harklog {

namespace S = strings::automation;

AutomationRule AutomationRule::make()
{
    AutomationRule rule;
    rule.name = S::newRuleName;
    return rule;
}

size_t qHash(const AutomationRule &r, size_t seed)
{
    seed = qHashMulti(seed, r.id, r.name, r.enabled, r.folder, r.tag, r.titleContains, r.domain);
    return qHashMulti(seed, r.toSlackWebhook, r.slackChannelID, r.webhookURL, r.toNotion, r.confirm);
}

// ---- stored form --------------------------------------------------------

QByteArray AutomationRule::encodeAll(const QList<AutomationRule> &rules)
{
    const auto flag = [](bool b) { return QByteArray(b ? "true" : "false"); };
    QByteArray out("[");
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const AutomationRule &r = rules[i];
        if (i)
            out.append(',');
        out.append("{\"id\":\"").append(text::uuidText(r.id).toLatin1()).append('"');
        out.append(",\"name\":").append(json::string(r.name));
        out.append(",\"enabled\":").append(flag(r.enabled));
        out.append(",\"folder\":").append(json::string(r.folder));
        out.append(",\"tag\":").append(json::string(r.tag));
        out.append(",\"titleContains\":").append(json::string(r.titleContains));
        out.append(",\"domain\":").append(json::string(r.domain));
        out.append(",\"toSlackWebhook\":").append(flag(r.toSlackWebhook));
        out.append(",\"slackChannelID\":").append(json::string(r.slackChannelID));
        out.append(",\"webhookURL\":").append(json::string(r.webhookURL));
        out.append(",\"toNotion\":").append(flag(r.toNotion));
        out.append(",\"confirm\":").append(flag(r.confirm));
        out.append('}');
    }
    out.append(']');
    return out;
}

namespace {

// Reads required keys of one object; any missing or mistyped key fails it.
struct Reader {
    const QJsonObject &o;
    bool failed = false;

    QString text(const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isString())
            failed = true;
        return v.toString();
    }
    bool flag(const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (!v.isBool())
            failed = true;
        return v.toBool();
    }
    QUuid uuid(const QString &key)
    {
        // The standard hyphenated form only, in either case; braces are not
        // part of it.
        const QString s = text(key);
        const QUuid id = QUuid::fromString(s);
        if (s.size() != 36 || s.startsWith(u'{') || (id.isNull() && s != QStringLiteral("00000000-0000-0000-0000-000000000000")))
            failed = true;
        return id;
    }
};

} // namespace

std::optional<QList<AutomationRule>> AutomationRule::decodeAll(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;

    QList<AutomationRule> rules;
    const QJsonArray array = doc.array();
    rules.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        Reader in{o};
        AutomationRule r;
        r.id = in.uuid(QStringLiteral("id"));
        r.name = in.text(QStringLiteral("name"));
        r.enabled = in.flag(QStringLiteral("enabled"));
        r.folder = in.text(QStringLiteral("folder"));
        r.tag = in.text(QStringLiteral("tag"));
        r.titleContains = in.text(QStringLiteral("titleContains"));
        r.domain = in.text(QStringLiteral("domain"));
        r.toSlackWebhook = in.flag(QStringLiteral("toSlackWebhook"));
        r.slackChannelID = in.text(QStringLiteral("slackChannelID"));
        r.webhookURL = in.text(QStringLiteral("webhookURL"));
        r.toNotion = in.flag(QStringLiteral("toNotion"));
        r.confirm = in.flag(QStringLiteral("confirm"));
        if (in.failed)
            return std::nullopt;
        rules.append(std::move(r));
    }
    return rules;
}

QList<AutomationRule> AutomationRule::loadAll()
{
    Preferences &prefs = Preferences::instance();
    if (!prefs.contains(prefs::automationRules))
        return {};
    return decodeAll(prefs.bytes(prefs::automationRules)).value_or(QList<AutomationRule>{});
}

void AutomationRule::saveAll(const QList<AutomationRule> &rules)
{
    Preferences::instance().setValue(prefs::automationRules, encodeAll(rules));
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
        if (!recording.group || canonical(*recording.group) != canonical(folder))
            return false;
    }

    if (!tag.isEmpty()) {
        const QString part = canonical(tag);
        bool found = false;
        for (const QString &t : recording.tags.value_or(QStringList{})) {
            if (canonical(t).contains(part)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }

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

QList<AutomationRule> AutomationRule::matching(const Recording &recording)
{
    QList<AutomationRule> out;
    for (const AutomationRule &rule : loadAll()) {
        if (rule.matches(recording) && !rule.destinationLabels().isEmpty())
            out.append(rule);
    }
    return out;
}

QCoro::Task<QStringList> AutomationRule::run(const Recording &recording, const QString &summary) const
{
    return runRule(*this, recording, summary, defaultRuleSenders());
}

} // namespace harklog
