#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace harklog {

class DetailModel;
struct Recording;

// What the transcript tab, the summary tab and the toolbar offer, derived
// from the page's state; the widgets only build their menus from it.
namespace page_menus {

// --- Transcript tab

// The second entry of the transcribe menu after "標準で（速い）".
enum class WhisperEntry { None, Use, Install };
// Use while a model is installed; Install while none is and no download runs;
// None during a download and in a build without whisper.
WhisperEntry whisperEntry(bool whisperBuilt, bool modelInstalled, bool downloading);
// "文字にする" without a transcript, else "文字にし直す".
QString transcribeMenuLabel(const QString &transcript);
// Only a timed transcript gets the hint that times can be pressed.
bool showSeekHint(const QString &transcript);
// "whisper を入れています 42%" (the share cut toward zero).
QString downloadRowText(double progress);

// --- Summary tab

struct TemplateEntry {
    QString name;
    QString text; // the name, with "（作成済み）" when another template has a summary
    bool current = false;
    bool operator==(const TemplateEntry &) const = default;
};
// The five templates in their order, the current one marked.
QList<TemplateEntry> templateEntries(const Recording &recording, const QString &currentTemplate);

struct EmptySummaryCard {
    QString symbol;
    QString title;
    QString message;
    bool offersSummaries = false; // the engine buttons and the web assistants
};
// The summary tab's card while there is no summary.
EmptySummaryCard emptySummaryCard(const QString &transcript, bool busy, const QString &templateName);

// --- Toolbar menus

struct ShareMenu {
    bool slack = false;           // "Slackに送る…"
    bool thankYou = false;        // the thank-you submenu
    bool gmailShown = false;      // its Gmail item (needs the claude tool)
    bool assistants = false;      // the web assistants
    bool copySummary = false;
    bool copyTranscript = false;
    bool exportMarkdown = false;
};
// None of these waits for running flows: sharing runs beside them.
ShareMenu shareMenu(const QString &summary, const QString &transcript, bool claudeFound);

} // namespace page_menus
} // namespace harklog
