/*
 * Turns a recording's attendees and summary into a thank-you mail, either as a Gmail draft that
 * Claude writes through the Gmail connector tool or as a "mailto:" link opened in the user's mail
 * program. emailAddresses() takes the addresses out of the attendee entries; the other functions
 * take such a list and build the prompt or the link, keeping outside values on one line or
 * percent-encoding each part on its own.
 */
#include "mail.h"

#include "sharing_strings.h"
#include "slack.h"

#include "common/text.h"
#include "pipeline/claude_runner.h"
#include "platform/desktop/desktop.h"

namespace harklog::sharing {

QStringList emailAddresses(const Recording &recording)
{
    QStringList addresses;
    if (!recording.attendees)
        return addresses;
    for (const QString &entry : *recording.attendees) {
        const qsizetype open = entry.indexOf(u'<');
        const qsizetype close = open < 0 ? -1 : entry.indexOf(u'>', open + 1);
        if (close >= 0)
            addresses << entry.mid(open + 1, close - open - 1);
        else if (entry.contains(u'@'))
            addresses << entry;
    }
    return addresses;
}

QCoro::Task<Result<QString>> createGmailDraft(Recording recording, QString summary, QStringList addresses)
{
    // Outside values that stand on one line of the prompt stay on it.
    QStringList to;
    for (const QString &address : addresses)
        to << text::singleLine(address);
    const QString title = text::singleLine(recording.title);
    // With no addresses a fixed text stands in for the list; the summary comes last and is the
    // only part left with its line breaks.
    const QString prompt = strings::sharing::gmailPrompt1 + (to.isEmpty() ? strings::sharing::gmailNoAddresses : to.join(QStringLiteral(", "))) +
                           strings::sharing::gmailPrompt2 + title + strings::sharing::gmailPrompt3 + title + strings::sharing::gmailPrompt4 +
                           summary;
    const QStringList tools{QStringLiteral("mcp__claude_ai_Gmail__create_draft")};
    Result<QString> answer = co_await runClaude(prompt, tools, QStringLiteral("sonnet"));
    if (!answer)
        co_return answer.error();
    // A call that succeeded but answers with the failure mark still becomes an error, carrying
    // Claude's text as its message.
    if (answer.value().startsWith(strings::sharing::claudeFailureMark))
        co_return Error{domains::outbound, 1, answer.value()};
    co_return answer;
}

QUrl thankYouMailUrl(const Recording &recording, const QString &summary, const QStringList &addresses)
{
    // Every part is encoded on its own: a "," or "?" or "&" inside an address,
    // the title or the summary stays text and never starts a recipient or a
    // header field of its own.
    QByteArrayList to;
    for (const QString &address : addresses)
        to << QUrl::toPercentEncoding(address, "@");
    const QString subject = strings::sharing::mailSubjectPrefix + text::singleLine(recording.title) + strings::sharing::mailSubjectSuffix;
    // Asterisks left by the Slack conversion are removed, and the body is capped at 6000 graphemes
    // before encoding, so the encoded link is longer than that.
    QString body = strings::sharing::mailGreeting + markdownToSlack(summary).remove(u'*');
    body = text::graphemePrefix(body, 6000);
    const QByteArray encoded = "mailto:" + to.join(',') + "?subject=" + QUrl::toPercentEncoding(subject) +
                               "&body=" + QUrl::toPercentEncoding(body);
    // In strict mode a malformed result is invalid, and openThankYouMail() then opens nothing.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void openThankYouMail(const Recording &recording, const QString &summary, const QStringList &addresses)
{
    const QUrl url = thankYouMailUrl(recording, summary, addresses);
    if (url.isValid())
        desktop::openUrl(url);
}

} // namespace harklog::sharing
