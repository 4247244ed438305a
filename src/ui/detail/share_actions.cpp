/*
 * Holds the detail page's share actions, each reading the recording, title and summary from the
 * DetailModel it is given. The Gmail draft is a coroutine that keeps the page busy until the reply
 * arrives. Markdown export asks the caller where to save and whether to replace through callbacks.
 * Both of these report their outcome on the page's status line.
 */
#include "share_actions.h"

#include "detail_model.h"
#include "detail_strings.h"

#include "common/fileio.h"
#include "common/text.h"
#include "library/markdown_export.h"
#include "platform/desktop/desktop.h"
#include "sharing/mail.h"

#include <QFileInfo>

namespace harklog::flows {

namespace str = strings::detail;

QCoro::Task<> draftThankYouMail(std::shared_ptr<DetailModel> model)
{
    // Kept in a local so the hold lasts across the co_await and is released only when the
    // coroutine returns.
    auto busy = model->holdBusy();
    model->setStatus(str::gmailDrafting);
    // A value copy, so the draft and its addresses come from the recording as it stood when the
    // flow started.
    const Recording rec = model->recording();
    const auto reply =
        co_await sharing::createGmailDraft(rec, model->summary(), sharing::emailAddresses(rec));
    // On success the prefix is followed by the reply's value. On failure only the error's message
    // is shown.
    model->setStatus(reply ? str::gmailDraftedPrefix + reply.value() : reply.error().message);
}

void openMailApp(const DetailModel &model)
{
    const Recording &rec = model.recording();
    sharing::openThankYouMail(rec, model.summary(), sharing::emailAddresses(rec));
}

QString markdownExportPath(const QString &chosen)
{
    // "notes" becomes "notes.md". "Notes.MD" is kept as it is, since the check ignores case.
    // "notes.txt" becomes "notes.txt.md".
    return chosen.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".md");
}

void exportMarkdown(DetailModel &model, const SaveChooser &choose, const ReplaceQuestion &replace)
{
    // The proposed name comes from the title and id. A cancelled chooser (nullopt) or an empty
    // path ends the export silently, with no status.
    const auto chosen = choose(exportFileName(model.title(), model.id()));
    if (!chosen || chosen->isEmpty())
        return;
    const QString target = markdownExportPath(*chosen);
    // The question names the file that would go, not the name typed.
    if (replace && QFileInfo::exists(target) && !replace(QFileInfo(target).fileName()))
        return;
    // The Markdown is built only after the replace question, so a refusal costs no export work.
    const QByteArray bytes = markdownExport(model.title(), model.recording(), DetailModel::templateName(),
                                            model.summary(), model.transcript());
    const auto written = fileio::writeAtomically(target, bytes);
    // The status names only the file, not its folder.
    model.setStatus(written ? str::exportedPrefix + QFileInfo(target).fileName()
                            : str::exportFailedPrefix + written.error().message);
}

void revealInFileManager(const DetailModel &model)
{
    const Recording &rec = model.recording();
    // A stored name that is not one plain file name shows the folder instead.
    desktop::revealInFileManager(text::isSinglePathComponent(rec.audioName) ? rec.filePath(rec.audioName)
                                                                            : rec.folder());
}

} // namespace harklog::flows
