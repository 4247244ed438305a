/*
 * Builds the two texts that register the companion server with an AI client, a JSON configuration
 * and a shell command, each escaping the server path for where it ends up, and copies either one
 * to the clipboard. Both copy methods read the path fixed at construction and then record a
 * confirmation text through setCopied. setCopied emits copiedChanged only when that text really
 * changes, so copying the same kind twice in a row emits once.
 */
#include "connect_model.h"
#include "connect_strings.h"

#include "pipeline/ask.h"
#include "platform/desktop/desktop.h"

namespace harklog {

// An empty argument is replaced by companionServerPath(); any other path is moved in unchanged.
ConnectModel::ConnectModel(QString serverPath, QObject *parent)
    : QObject(parent), m_path(serverPath.isEmpty() ? companionServerPath() : std::move(serverPath))
{
}

QString ConnectModel::configText(const QString &path)
{
    // A JSON string: quotes and backslashes escaped, and control characters
    // too, which would otherwise make the pasted file invalid.
    QString value;
    for (const QChar c : path) {
        switch (c.unicode()) {
        case u'"': value += QStringLiteral("\\\""); break;
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\b': value += QStringLiteral("\\b"); break;
        case u'\f': value += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                value += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                value += c;
        }
    }
    return QStringLiteral("{\n"
                          "  \"mcpServers\": {\n"
                          "    \"quorvix\": {\n"
                          "      \"command\": \"")
           + value
           + QStringLiteral("\"\n"
                            "    }\n"
                            "  }\n"
                            "}");
}

QString ConnectModel::commandText(const QString &path)
{
    // Inside double quotes the shell still reads these four.
    QString word;
    for (const QChar c : path) {
        // Example: a path holding $HOME is written as \$HOME, so the shell keeps it literal inside
        // the double quotes instead of expanding it.
        if (c == u'"' || c == u'\\' || c == u'$' || c == u'`')
            word += u'\\';
        word += c;
    }
    return QStringLiteral("claude mcp add --scope user quorvix -- \"") + word + u'"';
}

void ConnectModel::copyConfig()
{
    desktop::copyText(config());
    setCopied(strings::connect::configCopied);
}

void ConnectModel::copyCommand()
{
    desktop::copyText(command());
    setCopied(strings::connect::commandCopied);
}

void ConnectModel::setCopied(const QString &text)
{
    if (text == m_copied)
        return;
    m_copied = text;
    emit copiedChanged();
}

} // namespace harklog
