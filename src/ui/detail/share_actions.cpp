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
    auto busy = model->holdBusy();
    model->setStatus(str::gmailDrafting);
    const Recording rec = model->recording();
    const auto reply =
        co_await sharing::createGmailDraft(rec, model->summary(), sharing::emailAddresses(rec));
    model->setStatus(reply ? str::gmailDraftedPrefix + reply.value() : reply.error().message);
}

void openMailApp(const DetailModel &model)
{
    const Recording &rec = model.recording();
    sharing::openThankYouMail(rec, model.summary(), sharing::emailAddresses(rec));
}

void exportMarkdown(DetailModel &model, const SaveChooser &choose)
{
    const auto path = choose(exportFileName(model.title(), model.id()));
    if (!path || path->isEmpty())
        return;
    const QByteArray bytes = markdownExport(model.title(), model.recording(), DetailModel::templateName(),
                                            model.summary(), model.transcript());
    const auto written = fileio::writeAtomically(*path, bytes);
    model.setStatus(written ? str::exportedPrefix + QFileInfo(*path).fileName()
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
