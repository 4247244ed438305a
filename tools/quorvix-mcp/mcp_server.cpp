#include "mcp_server.h"

#include "common/fileio.h"
#include "common/text.h"
#include "common/time.h"
#include "library/recording.h"
#include "library/summary_names.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace harklog::mcp {

namespace {

const QString serverName = QStringLiteral("quorvix");
const QString serverVersion = QStringLiteral("0.1.0");
const QStringList knownVersions = {QStringLiteral("2024-11-05"), QStringLiteral("2025-03-26"),
                                   QStringLiteral("2025-06-18")};

// Tool results go to a language model; they are fixed texts like the program's own.
const QString noSuchRecording = QStringLiteral("その id の録音はありません。list_recordings か search_recordings で id を確かめてください。");
const QString needId = QStringLiteral("id（録音の id）を指定してください。");
const QString needQuery = QStringLiteral("query（探す言葉）を指定してください。");
const QString noTranscript = QStringLiteral("この録音にはまだ文字起こしがありません。");
const QString noSummary = QStringLiteral("この録音にはまだまとめがありません。");

struct Entry {
    QString id; // the folder's name
    Recording record;
};

QJsonObject stringProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("description"), description}};
}

QJsonObject integerProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("minimum"), 1},
            {QStringLiteral("description"), description}};
}

QJsonObject tool(const QString &name, const QString &description, const QJsonObject &properties,
                 const QStringList &required)
{
    QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), properties}};
    if (!required.isEmpty())
        schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(required));
    return {{QStringLiteral("name"), name},
            {QStringLiteral("description"), description},
            {QStringLiteral("inputSchema"), schema}};
}

QJsonArray toolList()
{
    QJsonObject templateProperty = stringProperty(QStringLiteral("まとめのテンプレート名。省略すると、ある中で最初のもの"));
    templateProperty.insert(QStringLiteral("enum"), QJsonArray::fromStringList(summaryTemplateNames));
    return {
        tool(QStringLiteral("list_recordings"),
             QStringLiteral("録音の一覧を新しい順に返す（id・題名・日時・長さ・参加者・タグ・フォルダ・あるまとめ）"),
             {{QStringLiteral("limit"), integerProperty(QStringLiteral("返す件数の上限（既定 50）"))}}, {}),
        tool(QStringLiteral("search_recordings"),
             QStringLiteral("題名・参加者・タグ・メモ・文字起こし・まとめに言葉を含む録音を新しい順に探し、当たった箇所を添えて返す"),
             {{QStringLiteral("query"), stringProperty(QStringLiteral("探す言葉（大文字と小文字は区別しない）"))},
              {QStringLiteral("limit"), integerProperty(QStringLiteral("返す件数の上限（既定 20）"))}},
             {QStringLiteral("query")}),
        tool(QStringLiteral("get_summary"), QStringLiteral("録音のまとめを題名・日時とともに返す"),
             {{QStringLiteral("id"), stringProperty(QStringLiteral("録音の id"))},
              {QStringLiteral("template"), templateProperty}},
             {QStringLiteral("id")}),
        tool(QStringLiteral("get_transcript"), QStringLiteral("録音の文字起こしを題名・日時とともに返す"),
             {{QStringLiteral("id"), stringProperty(QStringLiteral("録音の id"))}}, {QStringLiteral("id")}),
    };
}

std::optional<Entry> readEntry(const QString &root, const QString &id)
{
    if (!text::isSinglePathComponent(id))
        return std::nullopt;
    const auto bytes = fileio::readBytes(root + u'/' + id + QStringLiteral("/info.json"));
    if (!bytes)
        return std::nullopt;
    auto record = Recording::decode(*bytes);
    if (!record)
        return std::nullopt;
    return Entry{id, std::move(*record)};
}

QList<Entry> readAll(const QString &root)
{
    QList<Entry> out;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (auto entry = readEntry(root, name))
            out << std::move(*entry);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry &a, const Entry &b) { return a.record.date > b.record.date; });
    return out;
}

std::optional<QString> readFileText(const QString &root, const Entry &e, const QString &name)
{
    return fileio::readText(root + u'/' + e.id + u'/' + name);
}

QStringList summaryNames(const QString &root, const Entry &e)
{
    QStringList names;
    for (const QString &t : summaryTemplateNames) {
        if (QFileInfo::exists(root + u'/' + e.id + u'/' + summaryFileName(t)))
            names << t;
    }
    return names;
}

QJsonObject header(const Entry &e)
{
    const Recording &r = e.record;
    QJsonObject o{{QStringLiteral("id"), e.id},
                  {QStringLiteral("title"), r.title},
                  {QStringLiteral("date"), timeutil::formatJapanese(r.date, timeutil::DateStyle::Long,
                                                                     timeutil::DateStyle::Short)},
                  {QStringLiteral("dateISO"), r.date.toOffsetFromUtc(r.date.toLocalTime().offsetFromUtc()).toString(Qt::ISODate)}};
    return o;
}

QJsonObject listing(const QString &root, const Entry &e)
{
    const Recording &r = e.record;
    QJsonObject o = header(e);
    o.insert(QStringLiteral("durationSeconds"), qRound(r.duration));
    if (r.calendarTitle)
        o.insert(QStringLiteral("calendarTitle"), *r.calendarTitle);
    if (r.attendees)
        o.insert(QStringLiteral("attendees"), QJsonArray::fromStringList(*r.attendees));
    if (r.tags)
        o.insert(QStringLiteral("tags"), QJsonArray::fromStringList(*r.tags));
    if (r.group)
        o.insert(QStringLiteral("folder"), *r.group);
    o.insert(QStringLiteral("summaries"), QJsonArray::fromStringList(summaryNames(root, e)));
    o.insert(QStringLiteral("hasTranscript"), QFileInfo::exists(root + u'/' + e.id + QStringLiteral("/transcript.txt")));
    return o;
}

// A short piece of `line` around the first match, cut on character boundaries.
QString snippet(const QString &line, qsizetype at, qsizetype matchLength)
{
    const qsizetype before = 60, width = 160;
    if (text::graphemeCount(line) <= width)
        return line;
    qsizetype start = std::max<qsizetype>(0, at - before);
    while (start > 0 && line.at(start).isLowSurrogate())
        --start;
    const QString rest = line.mid(start);
    QString out = text::graphemePrefix(rest, std::max<qsizetype>(width, at - start + matchLength));
    if (start > 0)
        out.prepend(QStringLiteral("…"));
    if (out.size() < rest.size())
        out.append(QStringLiteral("…"));
    return out;
}

QString toolText(const QJsonValue &value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented));
}

QJsonObject result(const QString &text, bool isError = false)
{
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    return {{QStringLiteral("content"), QJsonArray{content}}, {QStringLiteral("isError"), isError}};
}

int limitOf(const QJsonObject &args, int fallback)
{
    const QJsonValue v = args.value(QStringLiteral("limit"));
    if (!v.isDouble())
        return fallback;
    return int(std::clamp(v.toDouble(), 1.0, 1000.0));
}

QJsonObject rpcError(const QJsonValue &id, int code, const QString &message)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), id},
            {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

QJsonObject rpcResult(const QJsonValue &id, const QJsonObject &value)
{
    return {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("result"), value}};
}

} // namespace

Server::Server(QString recordingsRoot) : m_root(std::move(recordingsRoot)) {}

std::optional<QByteArray> Server::handleLine(const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonDocument(rpcError(QJsonValue::Null, -32700, QStringLiteral("Parse error"))).toJson(QJsonDocument::Compact);
    if (doc.isArray()) {
        QJsonArray replies;
        for (const QJsonValue &message : doc.array()) {
            if (auto reply = handleMessage(message))
                replies.append(*reply);
        }
        if (doc.array().isEmpty())
            return QJsonDocument(rpcError(QJsonValue::Null, -32600, QStringLiteral("Invalid Request"))).toJson(QJsonDocument::Compact);
        if (replies.isEmpty())
            return std::nullopt;
        return QJsonDocument(replies).toJson(QJsonDocument::Compact);
    }
    if (auto reply = handleMessage(doc.object()))
        return QJsonDocument(*reply).toJson(QJsonDocument::Compact);
    return std::nullopt;
}

std::optional<QJsonObject> Server::handleMessage(const QJsonValue &value)
{
    if (!value.isObject())
        return rpcError(QJsonValue::Null, -32600, QStringLiteral("Invalid Request"));
    const QJsonObject message = value.toObject();
    const bool hasId = message.contains(QStringLiteral("id"));
    const QJsonValue id = message.value(QStringLiteral("id"));
    const QJsonValue method = message.value(QStringLiteral("method"));
    if (!method.isString()) {
        // A client's response to us (we send no requests) is ignored.
        if (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error")))
            return std::nullopt;
        return rpcError(hasId ? id : QJsonValue(QJsonValue::Null), -32600, QStringLiteral("Invalid Request"));
    }
    if (!hasId) // a notification ("notifications/initialized", cancellations, ...)
        return std::nullopt;
    const QString name = method.toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();

    if (name == QStringLiteral("initialize")) {
        const QString asked = params.value(QStringLiteral("protocolVersion")).toString();
        return rpcResult(id, {{QStringLiteral("protocolVersion"), knownVersions.contains(asked) ? asked : knownVersions.last()},
                              {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject()}}},
                              {QStringLiteral("serverInfo"), QJsonObject{{QStringLiteral("name"), serverName},
                                                                         {QStringLiteral("version"), serverVersion}}}});
    }
    if (name == QStringLiteral("ping"))
        return rpcResult(id, {});
    if (name == QStringLiteral("tools/list"))
        return rpcResult(id, {{QStringLiteral("tools"), toolList()}});
    if (name == QStringLiteral("tools/call")) {
        bool unknown = false;
        const QJsonObject out = callTool(params.value(QStringLiteral("name")).toString(),
                                         params.value(QStringLiteral("arguments")).toObject(), unknown);
        if (unknown)
            return rpcError(id, -32602, QStringLiteral("Unknown tool"));
        return rpcResult(id, out);
    }
    return rpcError(id, -32601, QStringLiteral("Method not found"));
}

QJsonObject Server::callTool(const QString &name, const QJsonObject &args, bool &unknown) const
{
    if (name == QStringLiteral("list_recordings")) {
        const int limit = limitOf(args, 50);
        QJsonArray out;
        for (const Entry &e : readAll(m_root)) {
            if (out.size() >= limit)
                break;
            out.append(listing(m_root, e));
        }
        return result(toolText(out));
    }

    if (name == QStringLiteral("search_recordings")) {
        const QString query = args.value(QStringLiteral("query")).toString().trimmed();
        if (query.isEmpty())
            return result(needQuery, true);
        const int limit = limitOf(args, 20);
        QJsonArray out;
        for (const Entry &e : readAll(m_root)) {
            if (out.size() >= limit)
                break;
            const Recording &r = e.record;
            QStringList fields;
            QJsonArray snippets;
            const auto matchText = [&](const QString &field, const QString &value) {
                if (!value.contains(query, Qt::CaseInsensitive))
                    return;
                fields << field;
                for (const QString &line : value.split(u'\n')) {
                    const qsizetype at = line.indexOf(query, 0, Qt::CaseInsensitive);
                    if (at < 0 || snippets.size() >= 5)
                        continue;
                    snippets.append(QJsonObject{{QStringLiteral("in"), field},
                                                {QStringLiteral("text"), snippet(line, at, query.size())}});
                }
            };
            matchText(QStringLiteral("title"), r.title);
            matchText(QStringLiteral("calendarTitle"), r.calendarTitle.value_or(QString()));
            matchText(QStringLiteral("attendees"), r.attendees.value_or(QStringList()).join(u'\n'));
            matchText(QStringLiteral("tags"), r.tags.value_or(QStringList()).join(u'\n'));
            matchText(QStringLiteral("folder"), r.group.value_or(QString()));
            matchText(QStringLiteral("memo"), readFileText(m_root, e, QStringLiteral("memo.txt")).value_or(QString()));
            matchText(QStringLiteral("transcript"),
                      readFileText(m_root, e, QStringLiteral("transcript.txt")).value_or(QString()));
            for (const QString &t : summaryTemplateNames)
                matchText(QStringLiteral("summary:") + t,
                          readFileText(m_root, e, summaryFileName(t)).value_or(QString()));
            if (fields.isEmpty())
                continue;
            QJsonObject o = header(e);
            o.insert(QStringLiteral("matchedIn"), QJsonArray::fromStringList(fields));
            o.insert(QStringLiteral("snippets"), snippets);
            out.append(o);
        }
        return result(toolText(out));
    }

    if (name == QStringLiteral("get_summary") || name == QStringLiteral("get_transcript")) {
        const QJsonValue idValue = args.value(QStringLiteral("id"));
        if (!idValue.isString() || idValue.toString().isEmpty())
            return result(needId, true);
        const auto entry = readEntry(m_root, idValue.toString());
        if (!entry)
            return result(noSuchRecording, true);
        QJsonObject o = header(*entry);
        if (name == QStringLiteral("get_transcript")) {
            const auto transcript = readFileText(m_root, *entry, QStringLiteral("transcript.txt"));
            o.insert(QStringLiteral("transcript"), transcript ? QJsonValue(*transcript) : QJsonValue(noTranscript));
            return result(toolText(o));
        }
        const QStringList available = summaryNames(m_root, *entry);
        const QString wanted = args.value(QStringLiteral("template")).toString();
        const QString chosen = available.contains(wanted) ? wanted : available.value(0);
        o.insert(QStringLiteral("templates"), QJsonArray::fromStringList(available));
        const auto summary = chosen.isEmpty() ? std::nullopt : readFileText(m_root, *entry, summaryFileName(chosen));
        if (summary) {
            o.insert(QStringLiteral("template"), chosen);
            o.insert(QStringLiteral("summary"), *summary);
        } else {
            o.insert(QStringLiteral("summary"), noSummary);
        }
        return result(toolText(o));
    }

    unknown = true;
    return {};
}

} // namespace harklog::mcp
