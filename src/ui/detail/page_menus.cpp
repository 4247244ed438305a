/*
 * Pure functions that turn the page's state into what its tabs and menus offer: which whisper
 * entry, which labels, which summary card, which share items. Each reads only its arguments and
 * the fixed template list, so it gives the same result for the same state.
 */
#include "page_menus.h"

#include "detail_strings.h"

#include "library/recording.h"
#include "pipeline/summary_templates.h"

#include <cmath>

namespace harklog::page_menus {

namespace str = strings::detail;

WhisperEntry whisperEntry(bool whisperBuilt, bool modelInstalled, bool downloading)
{
    if (!whisperBuilt)
        return WhisperEntry::None;
    if (modelInstalled)
        return WhisperEntry::Use;
    // A download in progress hides the entry, so it cannot be started twice.
    return downloading ? WhisperEntry::None : WhisperEntry::Install;
}

QString transcribeMenuLabel(const QString &transcript)
{
    return transcript.isEmpty() ? str::transcribeMenuFirst : str::transcribeMenuAgain;
}

bool showSeekHint(const QString &transcript)
{
    // Only the first character is tested; a transcript starting with "[" counts as timed.
    return transcript.startsWith(u'[');
}

QString downloadRowText(double progress)
{
    // The share is cut toward zero, not rounded: 0.429 gives 42 and 0.999 gives 99.
    const long long percent = static_cast<long long>(std::trunc(progress * 100.0));
    return str::installingWhisper + QString::number(percent) + u'%';
}

QList<TemplateEntry> templateEntries(const Recording &recording, const QString &currentTemplate)
{
    const QStringList made = recording.existingSummaryNames();
    QList<TemplateEntry> entries;
    for (const SummaryTemplate &t : summaryTemplates()) {
        const bool current = t.name == currentTemplate;
        // The mark goes only on templates other than the current one that already have a summary.
        entries.append({t.name, !current && made.contains(t.name) ? t.name + str::alreadyMade : t.name, current});
    }
    return entries;
}

EmptySummaryCard emptySummaryCard(const QString &transcript, bool busy, const QString &templateName)
{
    // A transcript wins over busy: with a transcript the card offers summaries even while a flow
    // runs.
    if (!transcript.isEmpty())
        return {QStringLiteral("sparkles"), str::notSummarizedTitle, str::summarizeAfter(templateName), true};
    if (busy)
        return {QStringLiteral("waveform"), str::transcribing, str::summarizeAfterTranscript, false};
    return {QStringLiteral("waveform"), str::notTranscribedTitle, str::transcribeFromTab, false};
}

ShareMenu shareMenu(const QString &summary, const QString &transcript, bool claudeFound)
{
    ShareMenu menu;
    // The three summary items appear together, only when there is a summary.
    menu.slack = menu.thankYou = menu.copySummary = !summary.isEmpty();
    menu.gmailShown = claudeFound;
    menu.assistants = menu.copyTranscript = !transcript.isEmpty();
    // Export needs either text, not both.
    menu.exportMarkdown = !summary.isEmpty() || !transcript.isEmpty();
    return menu;
}

} // namespace harklog::page_menus
