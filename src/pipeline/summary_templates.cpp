/*
 * Holds the summary templates and builds a prompt from one, the transcript and a context block.
 * cleanSummary tidies the model's answer against the same template body, and slidesPromptSection
 * supplies the slide part of that context. Unknown template names fall back to the first template
 * through templateBody.
 */
#include "summary_templates.h"

#include "summary_strings.h"

#include "common/text.h"
#include "library/summary_names.h"

#include <QStringList>

namespace harklog {

namespace S = strings::summary;

const QList<SummaryTemplate> &summaryTemplates()
{
    // Names and bodies are paired by index, so reordering summaryTemplateNames changes which body
    // each name gets.
    static const QList<SummaryTemplate> templates = {
        {summaryTemplateNames[0], S::memoBody},       {summaryTemplateNames[1], S::minutesBody},
        {summaryTemplateNames[2], S::todoBody},       {summaryTemplateNames[3], S::threeLinesBody},
        {summaryTemplateNames[4], S::thoughtsBody},
    };
    return templates;
}

QString templateBody(const QString &name)
{
    for (const SummaryTemplate &t : summaryTemplates()) {
        if (t.name == name)
            return t.body;
    }
    return summaryTemplates().first().body;
}

QString buildSummaryPrompt(const QString &templateName, const QString &transcript, const QString &context)
{
    const QString body = templateBody(templateName);
    QString prompt;
    // The 2 is the "\n\n" between context and body.
    prompt.reserve(S::summaryPreamble.size() + context.size() + 2 + body.size() + S::transcriptSeparator.size()
                   + transcript.size());
    prompt += S::summaryPreamble;
    prompt += context;
    prompt += QStringLiteral("\n\n");
    prompt += body;
    prompt += S::transcriptSeparator;
    prompt += transcript;
    return prompt;
}

QString cleanSummary(const QString &summary, const QString &templateName)
{
    // Blanks here are the word separators (Unicode Zs, the full-width space
    // among them) and the tab; line breaks are not blanks.
    const auto trim = [](const QString &s) { return text::trimmedBlanks(s, true); };
    QStringList lines = summary.split(u'\n');
    qsizetype first = 0;
    while (first < lines.size() && trim(lines[first]).isEmpty())
        ++first;
    lines.remove(0, first);
    // Compared after trimming, so a trailing blank on the model's "# " line, as the templates
    // have, does not stop the match.
    if (!lines.isEmpty() && trim(lines.first()) == QStringLiteral("# ") + templateName)
        lines.removeFirst();

    const QString body = templateBody(templateName);
    for (QString &line : lines) {
        const QString t = trim(line);
        const qsizetype bracket = t.indexOf(u'（');
        // Only a heading found word for word in the template is cut, and the cut line loses its
        // leading blanks too: "## 要点（3〜5行）" becomes "## 要点".
        if (t.startsWith(QStringLiteral("## ")) && bracket >= 0 && body.contains(t))
            line = t.left(bracket);
    }
    return lines.join(u'\n');
}

QString slidesPromptSection(const QList<Slide> &slides)
{
    QStringList lines;
    for (const Slide &slide : slides) {
        if (text::graphemeCount(slide.text) <= 10)
            continue;
        const int second = slide.second;
        // Each slide stays one line, whatever line breaks or control
        // characters its recognised text holds.
        const QString oneLine = text::singleLine(slide.text);
        // Minutes are not wrapped into hours: 75 seconds gives "[01:15] " and 3725 gives "[62:05]
        // ".
        lines << QStringLiteral("[%1:%2] ").arg(second / 60, 2, 10, QChar(u'0')).arg(second % 60, 2, 10, QChar(u'0'))
                + text::graphemePrefix(oneLine, 400);
        // Counts only kept slides, so short ones skipped earlier do not use up the 30.
        if (lines.size() == 30)
            break;
    }
    if (lines.isEmpty())
        return {};
    return S::slidesHeader + lines.join(u'\n');
}

} // namespace harklog
