/*
 * Builds the recording page's toolbar from three QToolButtons: an ask button and two pop-up menus,
 * share and more. The menus are emptied and rebuilt on every aboutToShow, so their enabled states
 * come from the model's summary and transcript and from the flows' availability at the moment of
 * opening. Actions go three ways: to DetailModel (copying, asking for the trash), to the free
 * functions in flows (mail app, AI apps, export, reveal), and to PageFlows, which is held by
 * QPointer and checked before each use, for the Gmail draft and AI tagging. The ask and Slack
 * entries only emit signals.
 */
#include "detail_toolbar.h"

#include "detail_model.h"
#include "detail_strings.h"
#include "page_flows.h"
#include "page_menus.h"
#include "summary_flows.h"

#include "common/text.h"
#include "pipeline/summary_context.h"
#include "ui/components/command_menu.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace harklog {

namespace str = strings::detail;

// Uses the visible text as the accessible name as well, shows it beside a 16-pixel symbol, and
// draws the button flat until hovered.
static QToolButton *barButton(const QString &name, const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    symbols::setSymbol(button, symbol, 16);
    return button;
}

DetailToolbar::DetailToolbar(std::shared_ptr<DetailModel> model, PageFlows *flows, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_flows(flows)
{
    setObjectName(QStringLiteral("detailToolbar"));
    // The default chooser; setSaveChooser replaces it. An empty path from the dialog means it was
    // cancelled and becomes nullopt.
    m_choose = [this](const QString &proposed) -> std::optional<QString> {
        // The export adds ".md" where missing and asks about the file it
        // will really write; the dialog's own question would name the typed one.
        const QString path = QFileDialog::getSaveFileName(this, QString(), QDir::home().filePath(proposed),
                                                          QStringLiteral("Markdown (*.md)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    // Returns true only when the destructive button was clicked; Cancel, Escape or closing the box
    // all give false. PlainText keeps a file name from being read as rich text.
    m_replace = [this](const QString &fileName) {
        QMessageBox box(QMessageBox::Warning, QString(),
                        str::replaceQuestionOpen + text::bidiIsolated(fileName) + str::replaceQuestionClose,
                        QMessageBox::Cancel, window());
        box.setObjectName(QStringLiteral("replaceExportDialog"));
        box.setTextFormat(Qt::PlainText);
        QPushButton *replace = box.addButton(str::replaceButton, QMessageBox::DestructiveRole);
        replace->setObjectName(QStringLiteral("replaceExportConfirm"));
        // Cancel is the default, so pressing Return never replaces an existing file.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == replace;
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_ask = barButton(QStringLiteral("askButton"), str::askButton, QStringLiteral("bubble.left.and.text.bubble.right"),
                      this);
    // NativeText shows the shortcut as the platform writes it, for example "Ctrl+K" on Windows and
    // Linux.
    m_ask->setToolTip(str::askHelpOpen + QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText) +
                      str::askHelpClose);
    connect(m_ask, &QToolButton::clicked, this, &DetailToolbar::askRequested);
    row->addWidget(m_ask);

    m_share = barButton(QStringLiteral("shareMenu"), str::shareMenu, QStringLiteral("square.and.arrow.up"), this);
    m_share->setToolTip(str::shareHelp);
    m_share->setPopupMode(QToolButton::InstantPopup);
    auto *share = new QMenu(m_share);
    share->setObjectName(QStringLiteral("shareMenuItems"));
    connect(share, &QMenu::aboutToShow, this, &DetailToolbar::fillShareMenu);
    m_share->setMenu(share);
    row->addWidget(m_share);

    m_more = barButton(QStringLiteral("moreMenu"), str::moreMenu, QStringLiteral("ellipsis.circle"), this);
    m_more->setPopupMode(QToolButton::InstantPopup);
    // The more menu is a CommandMenu rather than a plain QMenu, because its trash entry is marked
    // with CommandMenu::setDestructive.
    auto *more = new CommandMenu(m_more);
    more->setObjectName(QStringLiteral("moreMenuItems"));
    connect(more, &QMenu::aboutToShow, this, &DetailToolbar::fillMoreMenu);
    m_more->setMenu(more);
    row->addWidget(m_more);

    // Without flows there is no availability signal to follow, and refresh() keeps the ask button
    // hidden.
    if (m_flows)
        connect(m_flows, &PageFlows::availabilityChanged, this, &DetailToolbar::refresh);
    refresh();
}

void DetailToolbar::refresh()
{
    // Shown only while flows exist and report the `claude` tool as found.
    m_ask->setVisible(m_flows && m_flows->services().claudeFound());
}

void DetailToolbar::fillShareMenu()
{
    // The menu depends on the same `claude` availability, so the ask button is brought up to date
    // at the same moment.
    refresh();
    QMenu *menu = m_share->menu();
    menu->clear();
    const bool claude = m_flows && m_flows->services().claudeFound();
    // page_menus::shareMenu decides every enabled flag below from the summary and transcript as
    // they are now, and from `claude`.
    const auto state = page_menus::shareMenu(m_model->summary(), m_model->transcript(), claude);

    QAction *slack = menu->addAction(str::sendToSlack);
    slack->setObjectName(QStringLiteral("sendToSlack"));
    slack->setEnabled(state.slack);
    connect(slack, &QAction::triggered, this, &DetailToolbar::slackRequested);

    QMenu *thanks = menu->addMenu(str::thankYouMenu);
    thanks->setObjectName(QStringLiteral("thankYouMenu"));
    thanks->setEnabled(state.thankYou);
    // The Gmail entry exists only when state.gmailShown; the mail-app entry is always added, and
    // the whole submenu follows state.thankYou.
    if (state.gmailShown) {
        QAction *gmail = thanks->addAction(str::gmailDraft);
        gmail->setObjectName(QStringLiteral("gmailDraft"));
        connect(gmail, &QAction::triggered, this, [this] {
            // Checked when the action fires: the flows may have gone away after the menu was
            // built.
            if (m_flows)
                m_flows->draftThankYouMail(m_model);
        });
    }
    QAction *mail = thanks->addAction(str::openInMailApp);
    mail->setObjectName(QStringLiteral("openInMailApp"));
    connect(mail, &QAction::triggered, this, [this] { flows::openMailApp(*m_model); });

    menu->addSeparator();
    // A heading as a plain disabled entry: the style's section titles get cut.
    menu->addAction(str::ownAIOpenSection)->setEnabled(false);
    for (const AIApp &app : aiApps()) {
        QAction *a = menu->addAction(app.name);
        a->setEnabled(state.assistants);
        // `app` is captured by value, so each entry keeps its own AIApp after the loop moves on.
        connect(a, &QAction::triggered, this, [this, app] { flows::openInAIApp(*m_model, app); });
    }
    menu->addSeparator();
    QAction *copySummary = menu->addAction(str::copySummary);
    copySummary->setObjectName(QStringLiteral("shareCopySummary"));
    copySummary->setEnabled(state.copySummary);
    connect(copySummary, &QAction::triggered, this, [this] { m_model->copySummary(); });
    QAction *copyTranscript = menu->addAction(str::copyTranscript);
    copyTranscript->setObjectName(QStringLiteral("shareCopyTranscript"));
    copyTranscript->setEnabled(state.copyTranscript);
    connect(copyTranscript, &QAction::triggered, this, [this] { m_model->copyTranscript(); });
    QAction *exportFile = menu->addAction(str::exportMarkdown);
    exportFile->setObjectName(QStringLiteral("exportMarkdown"));
    exportFile->setEnabled(state.exportMarkdown);
    // The export gets both callbacks, so a chooser set with setSaveChooser still uses this
    // toolbar's replace question.
    connect(exportFile, &QAction::triggered, this, [this] { flows::exportMarkdown(*m_model, m_choose, m_replace); });
}

void DetailToolbar::fillMoreMenu()
{
    // Rebuilt on each opening as well, so the tagging entry's enabled state follows canTagWithAI
    // for the model's current state.
    QMenu *menu = m_more->menu();
    menu->clear();
    QAction *reveal = menu->addAction(str::revealInFolder);
    reveal->setObjectName(QStringLiteral("revealInFolder"));
    connect(reveal, &QAction::triggered, this, [this] { flows::revealInFileManager(*m_model); });
    QAction *tag = menu->addAction(str::tagWithAI);
    tag->setObjectName(QStringLiteral("tagWithAI"));
    tag->setEnabled(m_flows && m_flows->canTagWithAI(*m_model));
    connect(tag, &QAction::triggered, this, [this] {
        if (m_flows)
            m_flows->tagWithAI(m_model);
    });
    menu->addSeparator();
    QAction *trash = menu->addAction(str::moveToTrash);
    trash->setObjectName(QStringLiteral("moveToTrash"));
    CommandMenu::setDestructive(trash);
    // Only asks for confirmation through the model; the move itself happens once the trash dialog
    // is confirmed.
    connect(trash, &QAction::triggered, this, [this] { m_model->requestTrash(); });
}

} // namespace harklog
