/*
 * Gathers the meeting facts that go into a summary prompt, picks the summary engine from the
 * preference and two probes, and lists the web assistants a prompt can be pasted into.
 */
#include "summary_context.h"

#include "summary_strings.h"
#include "summary_templates.h"

#include "platform/preference_keys.h"

#include <QStringList>

namespace harklog {

QString promptContext(const Recording &recording, const QList<Slide> &slides, const QString &memo)
{
    namespace S = strings::summary;
    QStringList lines;
    if (recording.calendarTitle)
        lines << S::contextMeetingName + *recording.calendarTitle;
    if (recording.attendees && !recording.attendees->isEmpty())
        lines << S::contextAttendees + recording.attendees->join(u'、');
    if (recording.tracks)
        lines << S::contextSpeakersHead + recording.otherSpeakerLabel() + S::contextSpeakersTail;
    const QString slideText = slidesPromptSection(slides);
    if (!slideText.isEmpty())
        lines << slideText;
    const QString trimmedMemo = memo.trimmed();
    if (!trimmedMemo.isEmpty())
        lines << S::contextMemo + u'\n' + trimmedMemo;
    if (lines.isEmpty())
        return {};
    // The leading break pair lets buildSummaryPrompt append this straight after its preamble; the
    // parts themselves are separated by single line breaks.
    return QStringLiteral("\n\n") + lines.join(u'\n');
}

QString effectiveSummaryEngine(const QString &sumEngine, const std::function<bool()> &claudeFound,
                               const std::function<bool()> &localModelAvailable)
{
    // A local choice never falls back to claude; any other value prefers claude, then the local
    // model, else none.
    if (sumEngine == prefs::sumEngineLocal)
        return localModelAvailable() ? prefs::sumEngineLocal : QString();
    if (claudeFound())
        return prefs::sumEngineClaude;
    return localModelAvailable() ? prefs::sumEngineLocal : QString();
}

const QList<AIApp> &aiApps()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QList<AIApp> apps{
        {QStringLiteral("Claude"), QUrl(QStringLiteral("https://claude.ai/new"))},
        {QStringLiteral("ChatGPT"), QUrl(QStringLiteral("https://chatgpt.com/"))},
        {QStringLiteral("Gemini"), QUrl(QStringLiteral("https://gemini.google.com/app"))},
    };
    return apps;
}

} // namespace harklog
