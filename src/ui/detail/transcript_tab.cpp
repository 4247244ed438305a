/*
 * Builds the transcript tab and keeps it in step with the model and the whisper downloader. The
 * constructor lays out a toolbar (seek hint, copy button, transcribe menu), a download row, an
 * error label, the timed transcript view and an empty card. refresh() then decides what shows from
 * the transcript, the busy state and whether a content flow may start. refreshDownload() follows
 * the downloader's progress and error on their own signals. fillMenu() rebuilds the menu each time
 * it opens. Starts go through PageFlows, held by QPointer, so once it is gone the actions do
 * nothing.
 */
#include "transcript_tab.h"

#include "detail_model.h"
#include "detail_strings.h"
#include "page_flows.h"
#include "page_menus.h"

#include "pipeline/whisper_model.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"
#include "ui/components/colors.h"
#include "ui/components/button_styles.h"
#include "ui/components/empty_card.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"
#include "ui/components/transcript_view.h"
#include "ui/components/wrap_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace harklog {

namespace str = strings::detail;

TranscriptTabView::TranscriptTabView(std::shared_ptr<DetailModel> model, PageFlows *flows,
                                     WhisperModelDownloader &downloader, std::function<void(double)> seek,
                                     QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_flows(flows), m_downloader(downloader)
{
    setObjectName(QStringLiteral("transcriptTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_hint = new QLabel(str::seekHint, this);
    m_hint->setObjectName(QStringLiteral("seekHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(style::font(style::TextStyle::Callout));
    style::setSecondary(m_hint);
    toolbar->addWidget(m_hint);
    toolbar->addStretch(1);

    m_copy = new QToolButton(this);
    m_copy->setObjectName(QStringLiteral("copyTranscript"));
    m_copy->setAutoRaise(true);
    m_copy->setText(str::copy);
    m_copy->setFont(style::font(style::TextStyle::Callout));
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    symbols::setSymbol(m_copy, QStringLiteral("doc.on.doc"), 14);
    connect(m_copy, &QToolButton::clicked, this, [this] { m_model->copyTranscript(); });
    toolbar->addWidget(m_copy);

    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("transcribeMenu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFont(style::font(style::TextStyle::Callout));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    symbols::setSymbol(m_menuButton, QStringLiteral("text.badge.checkmark"), 14);
    // The menu is left empty here; fillMenu runs on aboutToShow, so its entries reflect the flow
    // and downloader state at the moment it opens, not at construction.
    auto *menu = new QMenu(m_menuButton);
    menu->setObjectName(QStringLiteral("transcribeMenuItems"));
    connect(menu, &QMenu::aboutToShow, this, &TranscriptTabView::fillMenu);
    m_menuButton->setMenu(menu);
    toolbar->addWidget(m_menuButton);
    column->addLayout(toolbar);

    m_downloadRow = new QWidget(this);
    m_downloadRow->setObjectName(QStringLiteral("whisperDownloadRow"));
    auto *download = new QHBoxLayout(m_downloadRow);
    download->setContentsMargins(0, 0, 0, 0);
    download->setSpacing(10);
    m_progress = new QProgressBar(m_downloadRow);
    // A 0..1000 range gives per-mille steps: refreshDownload scales the downloader's fraction by
    // 1000, so 0.425 becomes 425.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(240);
    download->addWidget(m_progress, 1);
    m_progressText = new QLabel(m_downloadRow);
    m_progressText->setObjectName(QStringLiteral("whisperDownloadText"));
    m_progressText->setFont(style::font(style::TextStyle::Caption));
    style::setSecondary(m_progressText);
    download->addWidget(m_progressText);
    auto *cancel = new QPushButton(str::cancelDownload, m_downloadRow);
    cancel->setObjectName(QStringLiteral("whisperDownloadCancel"));
    cancel->setAutoDefault(false);
    cancel->setFont(style::font(style::TextStyle::Caption));
    // Cancel goes straight to the downloader; the row and error label then change only through its
    // progressChanged and errorChanged signals.
    connect(cancel, &QPushButton::clicked, this, [this] { m_downloader.cancel(); });
    download->addWidget(cancel);
    download->addStretch(1);
    column->addWidget(m_downloadRow);

    m_error = new WrapLabel(this);
    m_error->setObjectName(QStringLiteral("whisperDownloadError"));
    m_error->setFont(style::font(style::TextStyle::Caption));
    QPalette red = m_error->palette();
    red.setColor(QPalette::WindowText, accentRed());
    m_error->setPalette(red);
    column->addWidget(m_error);

    m_text = new TranscriptView(this);
    m_text->setObjectName(QStringLiteral("transcriptText"));
    m_text->setAccessibleName(str::tabTranscript);
    m_text->setFitToText(true);
    // The seek function given by the page is handed to the view, which calls it with a time when
    // the user picks one.
    m_text->setOnSeek(std::move(seek));
    column->addWidget(m_text);

    // Created without a parent and handed to the EmptyCard below as the card's action.
    m_emptyAction = new QPushButton(str::transcribeButton);
    m_emptyAction->setObjectName(QStringLiteral("transcribeButton"));
    m_emptyAction->setAutoDefault(false);
    applyLargeControl(m_emptyAction);
    connect(m_emptyAction, &QPushButton::clicked, this, [this] {
        // m_flows becomes null once the PageFlows object is destroyed; the click then does
        // nothing.
        if (m_flows)
            m_flows->transcribe(m_model);
    });
    m_empty = new EmptyCard(QStringLiteral("text.alignleft"), str::notTranscribedTitle, str::transcribeLocallyMessage,
                            m_emptyAction, this);
    m_empty->setObjectName(QStringLiteral("transcriptEmpty"));
    column->addWidget(m_empty);

    // Three model signals drive refresh and two downloader signals drive refreshDownload; both run
    // once here so the tab shows the state it was built in.
    connect(m_model.get(), &DetailModel::transcriptChanged, this, &TranscriptTabView::refresh);
    connect(m_model.get(), &DetailModel::busyChanged, this, &TranscriptTabView::refresh);
    connect(m_model.get(), &DetailModel::contentFlowChanged, this, &TranscriptTabView::refresh);
    connect(&m_downloader, &WhisperModelDownloader::progressChanged, this, &TranscriptTabView::refreshDownload);
    connect(&m_downloader, &WhisperModelDownloader::errorChanged, this, &TranscriptTabView::refreshDownload);
    refresh();
    refreshDownload();
}

void TranscriptTabView::refresh()
{
    const QString &transcript = m_model->transcript();
    const bool busy = m_model->busy();
    // Off while any content flow runs: a start would only be refused.
    const bool canStart = m_flows && m_flows->canStartContentFlow(*m_model);
    m_hint->setVisible(page_menus::showSeekHint(transcript));
    // The copy button shows only when there is transcript text to copy.
    m_copy->setVisible(!transcript.isEmpty());
    m_menuButton->setText(page_menus::transcribeMenuLabel(transcript));
    m_menuButton->setEnabled(canStart);
    // Setting an unchanged text again is skipped, so only a changed transcript reaches the view.
    if (m_text->text() != transcript)
        m_text->setText(transcript);
    // Exactly one of the view and the empty card is visible: the view for a non-empty transcript,
    // the card for an empty one.
    m_text->setVisible(!transcript.isEmpty());
    m_empty->setVisible(transcript.isEmpty());
    const QString &problem = m_model->transcriptProblem();
    // The card title is chosen in order: the transcribing text while busy, else the model's
    // problem text if it is non-empty, else the not-transcribed title. For example, not busy with
    // a problem set shows that problem.
    m_empty->setTitle(busy ? str::transcribing : !problem.isEmpty() ? problem : str::notTranscribedTitle);
    // The card's button disappears, rather than greying out, whenever a flow cannot start.
    m_emptyAction->setVisible(canStart);
}

void TranscriptTabView::refreshDownload()
{
    const auto progress = m_downloader.progress();
    // An empty optional means no download is running and hides the row; the bar and its text are
    // updated only when a value is present.
    m_downloadRow->setVisible(progress.has_value());
    if (progress) {
        m_progress->setValue(int(*progress * 1000));
        m_progressText->setText(page_menus::downloadRowText(*progress));
    }
    const auto error = m_downloader.error();
    m_error->setVisible(error.has_value());
    // With no error the label is hidden and its text is set to an empty string.
    m_error->setText(error.value_or(QString()));
}

void TranscriptTabView::fillMenu()
{
    auto *menu = m_menuButton->menu();
    // Cleared on every opening; clear() deletes the menu's actions, so the connections from the
    // last opening go with them.
    menu->clear();
    const bool canStart = m_flows && m_flows->canStartContentFlow(*m_model);
    // The platform entry is always listed and is enabled only when a content flow may start.
    QAction *platform = menu->addAction(str::transcribePlatform);
    platform->setObjectName(QStringLiteral("transcribePlatform"));
    platform->setEnabled(canStart);
    connect(platform, &QAction::triggered, this, [this] { transcribeWith(prefs::sttMethodPlatform); });
    // Three flags pick one whisper entry: use it, offer to install it, or nothing. The install
    // entry is not gated by canStart, since it starts a download and not a content flow.
    switch (page_menus::whisperEntry(whisper::available(), m_downloader.installed(), m_downloader.isDownloading())) {
    case page_menus::WhisperEntry::Use: {
        QAction *use = menu->addAction(str::transcribeWhisper);
        use->setObjectName(QStringLiteral("transcribeWhisper"));
        use->setEnabled(canStart);
        connect(use, &QAction::triggered, this, [this] { transcribeWith(prefs::sttMethodWhisper); });
        break;
    }
    case page_menus::WhisperEntry::Install: {
        QAction *install = menu->addAction(str::installWhisper);
        install->setObjectName(QStringLiteral("installWhisper"));
        connect(install, &QAction::triggered, this, [this] { m_downloader.start(); });
        break;
    }
    case page_menus::WhisperEntry::None:
        break;
    }
}

void TranscriptTabView::transcribeWith(const QString &method)
{
    // The choice holds for every later transcription, automatic ones included.
    Preferences::instance().setValue(prefs::sttMethod, method);
    // The preference is written before the flow starts; with flows gone, only the preference
    // changes.
    if (m_flows)
        m_flows->transcribe(m_model);
}

} // namespace harklog
