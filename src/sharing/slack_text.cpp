// Slack's message text: the Markdown conversion, a recording's message, the
// label of the configured destination. No I/O beyond reading settings.
#include "sharing_strings.h"
#include "endpoints.h"
#include "slack.h"

#include "common/json.h"
#include "common/text.h"
#include "common/time.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QJsonObject>

namespace harklog::sharing {

// The whole text is trimmed and split into lines, each handled on its own. Bold ** becomes Slack's
// single *, and headings become bold lines. Task boxes become □ or ■, dashes become bullets, and
// other lines pass through trimmed.
QString markdownToSlack(const QString &markdown)
{
    const QStringList lines = text::trimmedWhitespace(markdown).split(u'\n');
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = text::trimmedBlanks(lines.at(i));
        // Done before the prefix tests, so a heading containing ** keeps single asterisks inside
        // its bold line.
        line.replace(QStringLiteral("**"), QStringLiteral("*"));
        if (line.startsWith(u"# ")) {
            // The document's own title: the message has a head line of its own.
            if (i > 0)
                out << u'*' + line.mid(2) + u'*';
        } else if (line.startsWith(u"## ")) {
            // A blank line goes before a second-level heading only when the output is non-empty
            // and does not already end blank, so blanks never double.
            if (!out.isEmpty() && !out.last().isEmpty())
                out << QString();
            out << u'*' + line.mid(3) + u'*';
        } else if (line.startsWith(u"- [ ] ")) {
            out << QStringLiteral("□ ") + line.mid(6);
        } else if (line.startsWith(u"- [x] ")) {
            out << QStringLiteral("■ ") + line.mid(6);
        } else if (line.startsWith(u"- ")) {
            out << QStringLiteral("• ") + line.mid(2);
        } else {
            out << line;
        }
    }
    // Leading blank lines are dropped, as when the text opened with its skipped title.
    while (!out.isEmpty() && out.first().isEmpty())
        out.removeFirst();
    return out.join(u'\n');
}

QString slackMessage(const Recording &recording, const QString &summary)
{
    const QString date = timeutil::formatJapaneseSkeleton(recording.date, QStringLiteral("MMMdEEEjmm"));
    // Everything from the first transcript heading on is cut; a summary without that heading is
    // used whole.
    const qsizetype cut = summary.indexOf(strings::sharing::transcriptHeading);
    const QString body = markdownToSlack(cut < 0 ? summary : summary.left(cut));
    const QString message =
        strings::sharing::slackMessageHead + date + u'｜' + recording.title + strings::sharing::slackMessageNote + body;
    // Slack refuses a text of more than 40,000 UTF-16 units; 3900 long emoji pass that.
    return text::graphemePrefix(message, 3900, 40000);
}

// The webhook is tested before the default channel, the same order sendToSlack follows; none means
// no destination is configured.
std::optional<QString> slackDestinationLabel(const QString &webhookUrl)
{
    if (webhookUrl.startsWith(endpoints().slackWebhookPrefix))
        return strings::sharing::slackLabelWebhook;
    const QString channel = Preferences::instance().string(prefs::slackChannel);
    if (!channel.isEmpty())
        return strings::sharing::slackLabelChannelPrefix + channel + strings::sharing::slackLabelChannelSuffix;
    return std::nullopt;
}

QByteArray slackWebhookBody(const QString &text)
{
    // Slack reads "<...>" as mentions and links ("<!channel>"), and "&" starts
    // an entity; escaped, the text shows exactly as written.
    QString escaped = text;
    // & is escaped first. Done later, it would turn the & of &lt; and &gt; into &amp;lt; and
    // &amp;gt;.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return "{\"text\":" + json::string(escaped) + '}';
}

// Reads tab-separated lines, ignoring empty pieces. "SELF\tU1\tTeam" becomes a self-label entry
// ending in "・Team", and "CH\tC1\t#general" becomes "#general". Lines with fewer than two pieces,
// CH lines without a name and unknown tags are dropped.
QList<SlackChannel> parseSlackChannels(const QString &answer)
{
    QList<SlackChannel> channels;
    const QStringList lines = answer.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QStringList pieces = line.split(u'\t', Qt::SkipEmptyParts);
        for (QString &piece : pieces)
            piece = text::trimmedBlanks(piece);
        if (pieces.size() < 2)
            continue;
        if (pieces.at(0) == u"SELF") {
            QString name = strings::sharing::slackSelfChannel;
            if (pieces.size() >= 3)
                name += u'・' + pieces.at(2);
            // Prepended so own DMs come first; several SELF lines end up in reverse order.
            channels.prepend(SlackChannel{pieces.at(1), name});
        } else if (pieces.at(0) == u"CH" && pieces.size() >= 3) {
            QString name = pieces.at(2);
            qsizetype begin = 0;
            qsizetype end = name.size();
            // Leading and trailing # are stripped before one is put back, so "##dev#" and "dev"
            // both become "#dev".
            while (begin < end && name.at(begin) == u'#')
                ++begin;
            while (end > begin && name.at(end - 1) == u'#')
                --end;
            channels.append(SlackChannel{pieces.at(1), u'#' + name.mid(begin, end - begin)});
        }
    }
    return channels;
}

} // namespace harklog::sharing
