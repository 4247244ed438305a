/*
 * SummaryTabView shows the summary as Markdown with a template menu, a copy button and a
 * summarize-again menu, or an EmptyCard when there is no summary. refresh decides all visibility,
 * enabled states and text. It runs on model signals, on flow availability changes and on changes
 * of the template preference. Both menus are filled anew each time they open, so they reflect the
 * current services, preferences and recording. Summaries start through PageFlows. Choosing a
 * template writes a preference, and that preference change calls refresh.
 */
#include "summary_tab.h"

#include "detail_model.h"
#include "detail_strings.h"
#include "page_flows.h"
#include "page_menus.h"
#include "summary_flows.h"

#include "pipeline/summary_context.h"
#include "pipeline/summary_templates.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/mail.h"
#include "ui/components/button_styles.h"
#include "ui/components/empty_card.h"
#include "ui/components/markdown_text.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace harklog {

namespace str = strings::detail;

// The shared look of the toolbar's tool buttons: auto-raised, in the callout font, with text
// beside the symbol.
static QToolButton *toolButton(const QString &name, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFont(style::font(style::TextStyle::Callout));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    symbols::setSymbol(button, symbol, 14);
    return button;
}

SummaryTabView::SummaryTabView(std::shared_ptr<DetailModel> model, PageFlows *flows, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_flows(flows)
{
    setObjectName(QStringLiteral("summaryTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_templates = toolButton(QStringLiteral("templateMenu"), QStringLiteral("doc.text"), this);
    m_templates->setToolTip(str::chooseTemplateHelp);
    // An instant popup opens the menu on a plain click.
    m_templates->setPopupMode(QToolButton::InstantPopup);
    auto *templates = new QMenu(m_templates);
    templates->setObjectName(QStringLiteral("templateMenuItems"));
    connect(templates, &QMenu::aboutToShow, this, &SummaryTabView::fillTemplateMenu);
    m_templates->setMenu(templates);
    toolbar->addWidget(m_templates);
    toolbar->addStretch(1);

    m_copy = toolButton(QStringLiteral("copySummary"), QStringLiteral("doc.on.doc"), this);
    m_copy->setText(str::copy);
    m_copy->setToolTip(str::copySummaryHelp);
    connect(m_copy, &QToolButton::clicked, this, [this] { m_model->copySummary(); });
    toolbar->addWidget(m_copy);

    m_again = toolButton(QStringLiteral("summarizeAgain"), QStringLiteral("sparkles"), this);
    m_again->setText(str::summarizeAgain);
    m_again->setPopupMode(QToolButton::InstantPopup);
    auto *again = new QMenu(m_again);
    again->setObjectName(QStringLiteral("summarizeAgainItems"));
    connect(again, &QMenu::aboutToShow, this, &SummaryTabView::fillAgainMenu);
    m_again->setMenu(again);
    toolbar->addWidget(m_again);
    column->addLayout(toolbar);

    m_text = new MarkdownText(this);
    m_text->setObjectName(QStringLiteral("summaryText"));
    m_text->setAccessibleName(str::tabSummary);
    m_text->setFitToText(true);
    column->addWidget(m_text);

    // Created blank; refresh fills in its symbol, title, message and actions.
    m_empty = new EmptyCard(QStringLiteral("sparkles"), QString(), QString(), nullptr, this);
    m_empty->setObjectName(QStringLiteral("summaryEmpty"));
    column->addWidget(m_empty);

    connect(m_model.get(), &DetailModel::summaryChanged, this, &SummaryTabView::refresh);
    connect(m_model.get(), &DetailModel::transcriptChanged, this, &SummaryTabView::refresh);
    connect(m_model.get(), &DetailModel::busyChanged, this, &SummaryTabView::refresh);
    connect(m_model.get(), &DetailModel::contentFlowChanged, this, &SummaryTabView::refresh);
    // PageFlows is optional. Without it canStart is false, the start buttons are off, and the
    // again menu opens empty.
    if (m_flows)
        connect(m_flows, &PageFlows::availabilityChanged, this, &SummaryTabView::refresh);
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        // Only the template key matters here. The mail toggle needs no refresh because its menu is
        // rebuilt on opening.
        if (key == prefs::tpl)
            refresh();
    });
    refresh();
}

void SummaryTabView::refresh()
{
    const QString tpl = DetailModel::templateName();
    const QString &summary = m_model->summary();
    const bool busy = m_model->busy();
    m_templates->setText(tpl);
    m_copy->setVisible(!summary.isEmpty());
    m_again->setVisible(!summary.isEmpty());
    // Summarizing again needs a transcript and permission from the flows to start.
    m_again->setEnabled(!m_model->transcript().isEmpty() && canStart());
    m_text->setVisible(!summary.isEmpty());
    m_empty->setVisible(summary.isEmpty());
    if (!summary.isEmpty()) {
        const QString shown = cleanSummary(summary, tpl);
        // Skipping an unchanged text keeps frequent refreshes, such as busy toggles, from
        // resetting the view.
        if (m_text->text() != shown)
            m_text->setText(shown);
        return;
    }
    const auto card = page_menus::emptySummaryCard(m_model->transcript(), busy, tpl);
    m_empty->setSymbol(card.symbol);
    m_empty->setTitle(card.title);
    m_empty->setMessage(card.message);
    // A new actions widget is built on every refresh without a summary, so its buttons match
    // canStart at that moment.
    m_empty->setActions(card.offersSummaries ? buildCardActions() : nullptr);
}

bool SummaryTabView::canStart() const
{
    // Off while any content flow runs for the recording: a start would only be refused.
    return m_flows && m_flows->canStartContentFlow(*m_model);
}

QWidget *SummaryTabView::buildCardActions()
{
    auto *actions = new QWidget;
    auto *rows = new QVBoxLayout(actions);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // Computed once and shared by both engine buttons.
    const bool enabled = canStart();

    auto *engines = new QHBoxLayout;
    engines->setSpacing(10);
    engines->addStretch(1);
    // Each engine button appears only when its service is available. With neither, the card offers
    // only the assistant links.
    if (m_flows && m_flows->services().claudeFound()) {
        auto *claude = new QPushButton(str::summarizeWithClaude, actions);
        claude->setObjectName(QStringLiteral("summarizeWithClaude"));
        claude->setAutoDefault(false);
        InkButtonStyle::apply(claude);
        claude->setEnabled(enabled);
        connect(claude, &QPushButton::clicked, this, [this] { m_flows->summarizeWithClaude(m_model); });
        engines->addWidget(claude);
    }
    if (m_flows && !m_flows->services().localModelUnavailable()) {
        auto *local = new QPushButton(str::summarizeLocally, actions);
        local->setObjectName(QStringLiteral("summarizeLocally"));
        local->setAutoDefault(false);
        applyLargeControl(local);
        local->setEnabled(enabled);
        connect(local, &QPushButton::clicked, this, [this] { m_flows->summarizeOnMac(m_model); });
        engines->addWidget(local);
    }
    engines->addStretch(1);
    rows->addLayout(engines);

    auto *assistants = new QHBoxLayout;
    assistants->setSpacing(4);
    assistants->addStretch(1);
    auto *lead = new QLabel(str::ownAIRow, actions);
    lead->setFont(style::font(style::TextStyle::Callout));
    style::setSecondary(lead);
    assistants->addWidget(lead);
    // One flat, underlined link per assistant app, each named after it.
    for (const AIApp &app : aiApps()) {
        auto *link = new QPushButton(app.name, actions);
        link->setObjectName(QStringLiteral("openInAI_") + app.name);
        link->setFlat(true);
        link->setAutoDefault(false);
        link->setCursor(Qt::PointingHandCursor);
        QFont font = style::font(style::TextStyle::Callout);
        font.setUnderline(true);
        link->setFont(font);
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 3px; }"));
        // The app is captured by value, so the click uses this entry's name and URL.
        connect(link, &QPushButton::clicked, this, [this, app] { flows::openInAIApp(*m_model, app); });
        assistants->addWidget(link);
    }
    assistants->addStretch(1);
    rows->addLayout(assistants);
    return actions;
}

void SummaryTabView::fillTemplateMenu()
{
    QMenu *menu = m_templates->menu();
    menu->clear();
    for (const auto &entry : page_menus::templateEntries(m_model->recording(), DetailModel::templateName())) {
        QAction *action = menu->addAction(entry.text);
        // Only the current template is checkable, so it alone shows a check mark.
        action->setCheckable(entry.current);
        action->setChecked(entry.current);
        const QString name = entry.name;
        connect(action, &QAction::triggered, this,
                [name] { Preferences::instance().setValue(prefs::tpl, name); });
    }
}

void SummaryTabView::fillAgainMenu()
{
    QMenu *menu = m_again->menu();
    menu->clear();
    if (!m_flows)
        return;
    const bool claude = m_flows->services().claudeFound();
    if (claude) {
        QAction *a = menu->addAction(str::summarizeWithClaude);
        a->setObjectName(QStringLiteral("againWithClaude"));
        // Enabled state is taken when the menu opens.
        a->setEnabled(canStart());
        connect(a, &QAction::triggered, this, [this] { m_flows->summarizeWithClaude(m_model); });
    }
    if (!m_flows->services().localModelUnavailable()) {
        QAction *a = menu->addAction(str::summarizeLocally);
        a->setObjectName(QStringLiteral("againLocally"));
        a->setEnabled(canStart());
        connect(a, &QAction::triggered, this, [this] { m_flows->summarizeOnMac(m_model); });
    }
    // The mail toggle is offered only when summarizeWithClaude is available and the recording has
    // addresses, the same condition under which that flow reads mail.
    if (claude && !sharing::emailAddresses(m_model->recording()).isEmpty()) {
        QAction *mail = menu->addAction(str::readMailToggle);
        mail->setObjectName(QStringLiteral("readMailToggle"));
        mail->setCheckable(true);
        mail->setChecked(Preferences::instance().boolean(prefs::useMail, prefs::useMailDefault));
        // Each toggle writes the preference at once, and the next Claude summary reads it.
        connect(mail, &QAction::toggled, this,
                [](bool on) { Preferences::instance().setValue(prefs::useMail, on); });
    }
    menu->addSeparator();
    // A heading as a plain disabled entry: the style's section titles get cut.
    menu->addAction(str::ownAISection)->setEnabled(false);
    for (const AIApp &app : aiApps()) {
        QAction *a = menu->addAction(app.name);
        connect(a, &QAction::triggered, this, [this, app] { flows::openInAIApp(*m_model, app); });
    }
}

} // namespace harklog
