/*
 * Opens the Slack and automation confirmation sheets for a page and routes the lines they report
 * into the page's model status. A SheetSlot parented to the page carries both connections and
 * remembers the open sheet, so at most one sheet opens at a time, and the connections end with the
 * page. The sheets hold only a weak pointer to the model, so an open sheet does not keep it alive.
 */
#include "page_sheets.h"

#include "detail_model.h"
#include "detail_toolbar.h"

#include "library/library.h"
#include "sharing/slack.h"
#include "ui/sheets/confirm_model.h"
#include "ui/sheets/confirm_sheets.h"

#include <QDialog>
#include <QPointer>

namespace harklog {

namespace {

struct SheetSlot : QObject {
    using QObject::QObject;
    // The QPointer turns null when the sheet deletes itself on close, which lets the next sheet
    // open.
    QPointer<QDialog> open;
};

// The sheet's lines reach the page's model while it lives.
SheetDoneFn reportTo(const std::shared_ptr<DetailModel> &model)
{
    // A weak pointer, so lines reported after the model is gone are dropped.
    return [weak = std::weak_ptr<DetailModel>(model)](QString line) {
        if (auto m = weak.lock())
            m->setStatus(line);
    };
}

void show(SheetSlot *slot, QDialog *sheet)
{
    // Closing deletes the sheet, which clears slot->open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    slot->open = sheet;
    // open() shows the sheet modal to its window and returns at once; the result comes through the
    // sheet model.
    sheet->open();
}

} // namespace

void connectPageSheets(QWidget *page, const std::shared_ptr<DetailModel> &model, DetailToolbar *toolbar,
                       Library &library)
{
    // Used as the context of both connections, so they end when the page deletes the slot.
    auto *slot = new SheetSlot(page);
    // The raw pointer is read only after the weak pointer locks, which proves the model still
    // lives.
    DetailModel *m = model.get();
    const std::weak_ptr<DetailModel> weak = model;
    QObject::connect(toolbar, &DetailToolbar::slackRequested, slot, [slot, page, m, weak] {
        // A second request while a sheet is open is ignored.
        if (slot->open)
            return;
        auto live = weak.lock();
        if (!live)
            return;
        auto *sheetModel = new SlackConfirmModel(sharing::slackMessage(m->recording(), m->summary()), reportTo(live));
        show(slot, new SlackConfirmSheet(sheetModel, page->window()));
    });
    QObject::connect(m, &DetailModel::automationConfirmationRequested, slot, [slot, page, m, weak, &library] {
        auto live = weak.lock();
        if (!live || slot->open)
            return;
        // The library's record as it stands now, with the tags just proposed.
        const Recording current = library.recording(m->id()).value_or(m->recording());
        auto *sheetModel =
            new AutomationConfirmModel(m->pendingRules(), current, m->pendingSummary(), reportTo(live));
        show(slot, new AutomationConfirmSheet(sheetModel, page->window()));
    });
}

} // namespace harklog
