/*
 * Creates a Notion page from a recording and its summary in two requests: one reads the configured
 * database to learn which properties hold the title, date and tags, the other posts a page whose
 * properties and blocks are fitted to Notion's request limits. The token comes from the keychain
 * and the database id from the preferences; every request carries the token and follows redirects
 * only on the same host. Texts are cut at whole graphemes, and the blocks get only what the rest
 * of the body leaves of the size limit. Transport errors pass through unchanged; its own failures
 * carry a message from the sharing strings.
 */
#include "notion.h"

#include "endpoints.h"
#include "sharing_strings.h"

#include "common/json.h"
#include "common/text.h"
#include "platform/http/http.h"
#include "platform/keychain/keychain.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QJsonDocument>

namespace harklog::sharing {
namespace {

// Sent as the Notion-Version header on both requests.
const QByteArray notionVersion = "2022-06-28";

// Notion's request limits: a text content of at most 2000 UTF-16 units, an
// option name of at most 100 characters without commas, at most 100 options,
// and a request body under 500 KB. A request past any of them is refused
// whole, so the page is fitted to them.
constexpr qsizetype blockCharacters = 1900;
// textUnits bounds one text in UTF-16 units, while blockCharacters above bounds it in graphemes;
// fittedText() applies both.
constexpr qsizetype textUnits = 2000;
constexpr qsizetype optionUnits = 100;
constexpr qsizetype maxOptions = 100;
constexpr qsizetype maxBlocks = 100;
constexpr qsizetype maxBodyBytes = 500 * 1000;

QString fittedText(const QString &text)
{
    return text::graphemePrefix(text, blockCharacters, textUnits);
}

QString optionName(const QString &tag)
{
    QString name = tag;
    // Commas become "、", so "a,b" is sent as "a、b"; the cut then bounds the name to 100 on both
    // measures.
    name.replace(u',', u'、');
    return text::graphemePrefix(name, optionUnits, optionUnits);
}

Error failure(const QString &message)
{
    return Error{domains::outbound, 1, message};
}

QUrl apiUrl(const QString &path)
{
    // Trailing slashes are stripped so a base path "/base/" and "/v1/pages" join as
    // "/base/v1/pages"; the default address has an empty path and gives "/v1/pages".
    QUrl url = endpoints().notionApi;
    QString base = url.path();
    while (base.endsWith(u'/'))
        base.chop(1);
    // In strict mode a bad path leaves the URL invalid, which createNotionPage() checks for the
    // database address.
    url.setPath(base + path, QUrl::StrictMode);
    return url;
}

http::Request notionRequest(const QUrl &url, const QString &token)
{
    http::Request request;
    request.url = url;
    // The token is sent as UTF-8 after "Bearer ".
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}, {"Notion-Version", notionVersion}};
    // The token goes with every hop, so never leave Notion's host.
    request.redirects = http::Redirects::SameHost;
    request.timeoutMs = endpoints().timeoutMs;
    return request;
}

QJsonObject textContent(const QString &text)
{
    // The shape of one rich-text item: {"text":{"content": text}}.
    return QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), text}}}};
}

// Names of the database properties to fill; a null string means the database has no property of
// that type.
struct Schema {
    QString title;
    QString date;
    QString tags;
};

// The property names of a database answer; none when it is not the expected shape.
std::optional<Schema> readSchema(const QJsonObject &database)
{
    const QJsonValue properties = database.value(QStringLiteral("properties"));
    // An empty object or one without a "properties" object is not a database answer.
    if (database.isEmpty() || !properties.isObject())
        return std::nullopt;
    Schema schema;
    const QJsonObject all = properties.toObject();
    // Any property that is not an object rejects the whole answer before any name is taken.
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
    }
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonValue type = it.value().toObject().value(QStringLiteral("type"));
        // Properties without a string type are skipped rather than failing the answer.
        if (!type.isString())
            continue;
        const QString t = type.toString();
        // The first of each type wins, in QJsonObject's order, which is sorted by key.
        if (t == u"title" && schema.title.isNull())
            schema.title = it.key();
        else if (t == u"date" && schema.date.isNull())
            schema.date = it.key();
        else if (t == u"multi_select" && schema.tags.isNull())
            schema.tags = it.key();
    }
    // Only the title is required; date and tags stay optional.
    if (schema.title.isNull())
        return std::nullopt;
    return schema;
}

QJsonObject pageProperties(const Schema &schema, const Recording &recording)
{
    QJsonObject properties;
    properties.insert(schema.title, QJsonObject{{QStringLiteral("title"), QJsonArray{textContent(fittedText(recording.title))}}});
    if (!schema.date.isNull()) {
        // Converted to UTC first, so the ISO text ends in "Z" whatever the recording's own time
        // zone.
        const QString start = recording.date.toUTC().toString(Qt::ISODate);
        properties.insert(schema.date,
                          QJsonObject{{QStringLiteral("date"), QJsonObject{{QStringLiteral("start"), start}}}});
    }
    // The tags property is written only when both the database has one and the recording has at
    // least one tag.
    if (!schema.tags.isNull() && recording.tags && !recording.tags->isEmpty()) {
        QJsonArray tags;
        for (const QString &tag : *recording.tags) {
            // Tags past the hundredth are dropped.
            if (tags.size() == maxOptions)
                break;
            tags.append(QJsonObject{{QStringLiteral("name"), optionName(tag)}});
        }
        properties.insert(schema.tags, QJsonObject{{QStringLiteral("multi_select"), tags}});
    }
    return properties;
}

} // namespace

QJsonObject notionBlock(const QString &line)
{
    // A summary written with CRLF line ends keeps its CR on each line.
    const QString cut = fittedText(line.endsWith(u'\r') ? line.chopped(1) : line);
    QString type = QStringLiteral("paragraph");
    QString content = cut;
    // "### x" starts with neither marker and stays a paragraph with its text "### x".
    if (cut.startsWith(u"## ")) {
        type = QStringLiteral("heading_3");
        content = cut.mid(3);
    } else if (cut.startsWith(u"# ")) {
        type = QStringLiteral("heading_2");
        content = cut.mid(2);
    } else if (cut.startsWith(u"- ")) {
        type = QStringLiteral("bulleted_list_item");
        content = cut.mid(2);
    }
    return QJsonObject{
        {QStringLiteral("object"), QStringLiteral("block")},
        {QStringLiteral("type"), type},
        {type, QJsonObject{{QStringLiteral("rich_text"), QJsonArray{textContent(content)}}}},
    };
}

QJsonArray notionBlocks(const QString &summary, qsizetype byteBudget)
{
    QJsonArray blocks;
    qsizetype bytes = 0;
    // Splitting on LF leaves the CR of CRLF summaries on each line; it is removed below.
    const QStringList lines = summary.split(u'\n');
    for (const QString &line : lines) {
        // At most 100 blocks; later lines are not read.
        if (blocks.size() == maxBlocks)
            break;
        const QString kept = line.endsWith(u'\r') ? line.chopped(1) : line;
        // Blank lines are skipped and do not count toward the 100.
        if (text::trimmedBlanks(kept).isEmpty())
            continue;
        const QJsonObject block = notionBlock(kept);
        // A negative budget means no byte limit.
        if (byteBudget >= 0) {
            // Each block after the first also costs its separating comma.
            const qsizetype size = json::compact(block).value_or(QByteArray()).size() + (blocks.isEmpty() ? 0 : 1);
            // The first block that does not fit ends the list; shorter lines after it are not
            // tried. With a budget of 100, blocks of 60 and 50 bytes give one block, since 60 + 51
            // = 111.
            if (bytes + size > byteBudget)
                break;
            bytes += size;
        }
        blocks.append(block);
    }
    return blocks;
}

QCoro::Task<Result<QString>> createNotionPage(Recording recording, QString summary)
{
    const std::optional<QString> token = co_await keychain::readAsync(keychain::notionTokenAccount);
    // A missing token and an empty one fail alike, before any request.
    if (!token || token->isEmpty())
        co_return failure(strings::sharing::notionNoToken);

    QString database = Preferences::instance().string(prefs::notionDatabase);
    // Hyphens are removed so an id pasted in hyphenated form counts 32 characters.
    database.remove(u'-');
    // Longer text, such as a pasted link, passes this check and is sent as one encoded segment.
    if (text::graphemeCount(database) < 32)
        co_return failure(strings::sharing::notionNoDatabase);

    // The id is one path segment, whatever the user pasted: it cannot reach
    // another path of the API with the user's token.
    const QUrl databaseUrl = apiUrl(QStringLiteral("/v1/databases/") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(database)));
    if (!databaseUrl.isValid())
        co_return failure(strings::sharing::notionDatabaseUnreadable);

    const Result<http::Response> read = co_await http::send(notionRequest(databaseUrl, *token));
    if (!read)
        co_return read.error();
    // Any status other than 200, other 2xx codes included, counts as unreadable.
    if (read.value().status != 200)
        co_return failure(strings::sharing::notionDatabaseUnreadable);
    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(read.value().body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        co_return failure(strings::sharing::notionAnswerNotJson);
    // A JSON answer that is not an object is treated like one of the wrong shape.
    const std::optional<Schema> schema = answer.isObject() ? readSchema(answer.object()) : std::nullopt;
    if (!schema)
        co_return failure(strings::sharing::notionDatabaseUnreadable);

    // Built with empty children first so the rest of the body can be measured.
    QJsonObject page{
        {QStringLiteral("parent"), QJsonObject{{QStringLiteral("database_id"), database}}},
        {QStringLiteral("properties"), pageProperties(*schema, recording)},
        {QStringLiteral("children"), QJsonArray()},
    };
    // The blocks get what the rest of the body leaves of the size limit.
    const std::optional<QByteArray> frame = json::compact(page);
    if (!frame)
        co_return failure(strings::sharing::notionAnswerNotJson);
    // The measured frame already holds the "[]" of the children, so the frame and the blocks
    // together stay within 500,000 bytes; a 1,200-byte frame leaves 498,800 bytes for the blocks.
    page.insert(QStringLiteral("children"), notionBlocks(summary, maxBodyBytes - frame->size()));
    const std::optional<QByteArray> body = json::compact(page);
    if (!body)
        co_return failure(strings::sharing::notionAnswerNotJson);

    http::Request create = notionRequest(apiUrl(QStringLiteral("/v1/pages")), *token);
    create.method = "POST";
    create.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    create.body = *body;
    const Result<http::Response> created = co_await http::send(create);
    if (!created)
        co_return created.error();
    // The message carries at most 160 graphemes of Notion's answer; an answer that is not UTF-8
    // leaves just the prefix.
    if (created.value().status != 200)
        co_return failure(strings::sharing::notionPageFailedPrefix +
                          text::graphemePrefix(text::decodeUtf8(created.value().body).value_or(QString()), 160));
    // Success returns a fixed line, not the new page's address.
    co_return strings::sharing::notionPageCreated;
}

} // namespace harklog::sharing
