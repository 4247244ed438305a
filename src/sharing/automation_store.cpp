/*
 * Keeps the automation rules as one JSON array in the preferences. encode() writes each rule's
 * twelve keys in a fixed order, with every text escaped through json::string. decode() is strict:
 * a non-array top level, a non-object element or any missing or mistyped key rejects the whole
 * list, so a partly bad list is never half loaded. load() turns a missing or undecodable entry
 * into an empty list, and save() replaces the entry whole.
 */
#include "automation_store.h"

#include "common/json.h"
#include "common/text.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace harklog::automation {

QByteArray encode(const QList<AutomationRule> &rules)
{
    // Booleans are written as bare JSON literals, which Reader::flag() requires; quoted "true"
    // would fail to decode.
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
    // Sticks once set; later reads still run and return default values, and the caller checks the
    // flag once after all twelve keys.
    bool failed = false;

    QString text(const QString &key)
    {
        const QJsonValue v = o.value(key);
        // An absent key yields an undefined value, which fails this check just like a number or a
        // null would.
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
        // QUuid::fromString also takes the braced form, which the size and brace checks refuse; a
        // null result from unreadable text fails unless the text is the nil UUID written out.
        const QUuid id = QUuid::fromString(s);
        if (s.size() != 36 || s.startsWith(u'{') || (id.isNull() && s != QStringLiteral("00000000-0000-0000-0000-000000000000")))
            failed = true;
        return id;
    }
};

} // namespace

std::optional<QList<AutomationRule>> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Bad JSON or a top level that is not an array gives no list, and load() then falls back to
    // empty.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;

    QList<AutomationRule> rules;
    const QJsonArray array = doc.array();
    rules.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One non-object element rejects every rule, including those before it.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        // Keys other than these twelve are never looked at, so extra keys pass; duplicate ids are
        // not checked here either.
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
        // A single bad rule discards the whole list rather than skipping that rule.
        if (in.failed)
            return std::nullopt;
        rules.append(std::move(r));
    }
    return rules;
}

QList<AutomationRule> load()
{
    Preferences &prefs = Preferences::instance();
    // Nothing stored yet is not treated as an error; no decoding is tried.
    if (!prefs.contains(prefs::automationRules))
        return {};
    // The undecodable bytes stay stored unchanged until the next save() overwrites them.
    return decode(prefs.bytes(prefs::automationRules)).value_or(QList<AutomationRule>{});
}

void save(const QList<AutomationRule> &rules)
{
    // An empty list is stored as "[]", which decodes back to an empty list.
    Preferences::instance().setValue(prefs::automationRules, encode(rules));
}

} // namespace harklog::automation
