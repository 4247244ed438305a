/*
 * Builds the settings window's tabs as widgets over their models, and rebuilds them from the
 * stored values whenever the window is shown again after being hidden. Each tab fills its widgets
 * from its model's getters. It writes back only from signals of the user's own actions (clicked,
 * activated, textEdited, returnPressed), so filling a widget never stores anything.
 * SettingsWindow::setVisible marks the tabs stale when the window is hidden. The next show then
 * calls build, which deletes the old tabs and models and asks the factory for new ones. create
 * binds that factory to a downloader and the whisper flag, and the window takes ownership of every
 * model the factory returns.
 */
#include "settings_view.h"

#include "rule_editor_model.h"
#include "rule_editor_view.h"
#include "settings_model.h"
#include "settings_strings.h"
#include "view_helpers.h"

#include "pipeline/speech_strings.h"
#include "pipeline/whisper_model.h"
#include "ui/components/colors.h"
#include "ui/components/symbols.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QShortcut>
#include <QVBoxLayout>

namespace harklog {

namespace S = strings::settings;
using viewbits::makeSecondary;
using viewbits::plainLabel;

namespace {

// The object name lets the checkbox be found by name within the window.
QCheckBox *switchBox(const QString &text, const QString &name)
{
    auto *c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

// Entry i shows choices[i].text and keeps choices[i].value as item data. The indices returned by
// the model's index getters count in this same order.
QComboBox *picker(const QList<Choice> &choices, const QString &name)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    for (const Choice &choice : choices)
        c->addItem(choice.text, choice.value);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// Wraps a non-wrapping form in a titled group box and appends the box to the column. Fields grow
// to the full width; callers add rows through the returned form.
QFormLayout *sectionForm(QVBoxLayout *into, const QString &title)
{
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    into->addWidget(box);
    return form;
}

// A titled text field, the title above the field (the titles are long).
QLineEdit *titledField(QFormLayout *form, const QString &title, const QString &name, QLabel **titleLabel = nullptr)
{
    auto *label = plainLabel(title);
    label->setWordWrap(true);
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setAccessibleName(title);
    form->addRow(label);
    form->addRow(field);
    if (titleLabel)
        *titleLabel = label;
    return field;
}

// ---- General -----------------------------------------------------------------

class GeneralTab : public QWidget {
public:
    explicit GeneralTab(GeneralSettingsModel *model) : m_model(model)
    {
        auto *outer = new QVBoxLayout(this);

        QFormLayout *summary = sectionForm(outer, S::sectionSummary);
        m_auto = switchBox(S::autoSummarize, QStringLiteral("autoSummarizeSwitch"));
        summary->addRow(m_auto);
        m_engine = picker(GeneralSettingsModel::sumEngineChoices(), QStringLiteral("sumEnginePicker"));
        summary->addRow(S::sumEngine, m_engine);
        m_template = picker(GeneralSettingsModel::templateChoices(), QStringLiteral("templatePicker"));
        summary->addRow(S::tpl, m_template);

        QFormLayout *speech = sectionForm(outer, S::sectionTranscription);
        // The instance call matters here: sttChoices depends on whether this build has whisper, so
        // the picker may have one entry or two.
        m_stt = picker(model->sttChoices(), QStringLiteral("sttPicker"));
        speech->addRow(S::sttMethod, m_stt);
        m_downloadRow = new QWidget;
        m_downloadRow->setObjectName(QStringLiteral("whisperDownloadRow"));
        auto *row = new QHBoxLayout(m_downloadRow);
        row->setContentsMargins(0, 0, 0, 0);
        auto *missing = plainLabel(S::whisperMissing);
        makeSecondary(missing);
        row->addWidget(missing);
        m_install = viewbits::button(S::whisperInstall, QStringLiteral("whisperInstallButton"));
        row->addWidget(m_install);
        m_progress = new QProgressBar;
        m_progress->setObjectName(QStringLiteral("whisperProgress"));
        // The range 0–1000 lets refresh map the model's 0–1 fraction onto whole steps; for
        // example, 0.4235 becomes 423.
        m_progress->setRange(0, 1000);
        m_progress->setTextVisible(false);
        m_progress->setFixedWidth(120);
        row->addWidget(m_progress);
        row->addStretch();
        speech->addRow(m_downloadRow);
        // Without whisper in the build: where it comes from, in place of its row.
        m_howTo = plainLabel(strings::speech::whisperHowTo);
        m_howTo->setObjectName(QStringLiteral("whisperHowTo"));
        m_howTo->setWordWrap(true);
        makeSecondary(m_howTo);
        speech->addRow(m_howTo);

        QFormLayout *meeting = sectionForm(outer, S::sectionMeeting);
        m_screen = switchBox(S::captureScreen, QStringLiteral("captureScreenSwitch"));
        meeting->addRow(m_screen);
        m_addresses = titledField(meeting, S::ownAddresses, QStringLiteral("ownAddressesField"));
        // The text is set once here and not in refresh. setText does not emit textEdited, so this
        // does not store anything.
        m_addresses->setText(model->ownAddresses());
        auto *addressesHint = plainLabel(S::ownAddressesHint);
        addressesHint->setObjectName(QStringLiteral("ownAddressesHint"));
        addressesHint->setWordWrap(true);
        addressesHint->setFont(viewbits::pixelFont(10));
        makeSecondary(addressesHint);
        meeting->addRow(addressesHint);
        outer->addStretch();

        // Only the user's own actions store: `clicked` and `activated` are not
        // sent when the widgets are filled from the stored values.
        connect(m_auto, &QCheckBox::clicked, model, &GeneralSettingsModel::setAutoSummarize);
        connect(m_screen, &QCheckBox::clicked, model, &GeneralSettingsModel::setCaptureScreen);
        connect(m_engine, &QComboBox::activated, model, &GeneralSettingsModel::chooseSumEngine);
        connect(m_template, &QComboBox::activated, model, &GeneralSettingsModel::chooseTemplate);
        connect(m_stt, &QComboBox::activated, model, &GeneralSettingsModel::chooseStt);
        connect(m_install, &QPushButton::clicked, model, &GeneralSettingsModel::startDownload);
        connect(m_addresses, &QLineEdit::textEdited, model, &GeneralSettingsModel::setOwnAddresses);
        // Both model signals lead to the same full refresh, so a change made elsewhere reaches
        // every widget.
        connect(model, &GeneralSettingsModel::changed, this, &GeneralTab::refresh);
        connect(model, &GeneralSettingsModel::whisperChanged, this, &GeneralTab::refresh);
        refresh();
    }

private:
    // Pulls every shown value from the model. A stored value the pickers do not know gives index
    // -1, which leaves that picker with no entry selected.
    void refresh()
    {
        m_auto->setChecked(m_model->autoSummarize());
        m_screen->setChecked(m_model->captureScreen());
        m_engine->setCurrentIndex(m_model->sumEngineIndex());
        m_template->setCurrentIndex(m_model->templateIndex());
        m_stt->setCurrentIndex(m_model->sttIndex());
        // A stored "whisper" stays shown as the choice even while it cannot be picked.
        if (auto *items = qobject_cast<QStandardItemModel *>(m_stt->model()))
            if (QStandardItem *whisper = items->item(1))
                whisper->setEnabled(m_model->whisperChoosable());
        const std::optional<double> progress = m_model->downloadProgress();
        // The download row shows only when whisper is built in but no model is installed. Without
        // whisper, the how-to label takes its place instead.
        m_downloadRow->setVisible(m_model->whisperBuiltIn() && !m_model->whisperInstalled());
        m_howTo->setVisible(!m_model->whisperBuiltIn());
        // While a download runs, downloadProgress has a value, so the install button hides and the
        // bar shows. Once the download ends, the button returns.
        m_install->setVisible(!progress);
        m_progress->setVisible(progress.has_value());
        // For example, a progress of 0.25 gives 250 of 1000; with no download running, the bar is
        // reset to 0.
        m_progress->setValue(progress ? int(*progress * 1000) : 0);
    }

    GeneralSettingsModel *m_model;
    QCheckBox *m_auto;
    QComboBox *m_engine;
    QComboBox *m_template;
    QComboBox *m_stt;
    QWidget *m_downloadRow;
    QPushButton *m_install;
    QProgressBar *m_progress;
    QLabel *m_howTo;
    QCheckBox *m_screen;
    QLineEdit *m_addresses;
};

// ---- Slack・Claude -----------------------------------------------------------

class SlackClaudeTab : public QWidget {
public:
    explicit SlackClaudeTab(SlackClaudeSettingsModel *model) : m_model(model)
    {
        auto *outer = new QVBoxLayout(this);
        QFormLayout *slack = sectionForm(outer, S::sectionSlack);
        m_webhook = titledField(slack, S::webhookField, QStringLiteral("webhookField"));
        m_webhook->setEchoMode(QLineEdit::Password);
        // The field starts closed and only opens when loadedChanged reports the first read done. A
        // stored address that arrives late therefore cannot replace what the user has typed.
        m_webhook->setEnabled(false);
        m_channel = titledField(slack, S::channelField, QStringLiteral("slackChannelField"));
        m_channel->setText(model->channel());
        auto *caption = plainLabel(S::slackCaption);
        caption->setWordWrap(true);
        caption->setFont(viewbits::pixelFont(10));
        makeSecondary(caption);
        slack->addRow(caption);

        QFormLayout *claude = sectionForm(outer, S::sectionClaude);
        m_claude = plainLabel(QString());
        m_claude->setObjectName(QStringLiteral("claudeLine"));
        m_claude->setWordWrap(true);
        m_claude->setTextInteractionFlags(Qt::TextSelectableByMouse);
        makeSecondary(m_claude);
        claude->addRow(m_claude);
        outer->addStretch();

        connect(m_webhook, &QLineEdit::textEdited, model, &SlackClaudeSettingsModel::setWebhook);
        connect(m_channel, &QLineEdit::textEdited, model, &SlackClaudeSettingsModel::setChannel);
        // setText does not emit textEdited, so filling the field with the stored address does not
        // send it back to setWebhook as a write.
        connect(model, &SlackClaudeSettingsModel::loadedChanged, this, [this] {
            m_webhook->setText(m_model->webhook());
            m_webhook->setEnabled(m_model->loaded());
        });
        // load is called only after connecting loadedChanged, so the tab cannot miss that signal
        // even if the model emits it at once.
        model->load();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The tool may have been installed or removed since the tab was last shown.
        m_claude->setText(SlackClaudeSettingsModel::claudeLine());
        // The Claude line is refreshed before the base class handles the show event.
        QWidget::showEvent(event);
    }

private:
    SlackClaudeSettingsModel *m_model;
    QLineEdit *m_webhook;
    QLineEdit *m_channel;
    QLabel *m_claude;
};

// ---- Notion ------------------------------------------------------------------

class NotionTab : public QWidget {
public:
    explicit NotionTab(NotionSettingsModel *model) : m_model(model)
    {
        auto *outer = new QVBoxLayout(this);
        QFormLayout *form = sectionForm(outer, S::sectionNotion);
        // m_title is filled through the out-parameter here; the next line and refresh rely on it
        // not being null.
        m_token = titledField(form, S::tokenUnsaved, QStringLiteral("notionTokenField"), &m_title);
        m_title->setObjectName(QStringLiteral("notionTokenTitle"));
        m_token->setEchoMode(QLineEdit::Password);
        m_save = viewbits::button(S::saveToken, QStringLiteral("saveTokenButton"));
        auto *saveRow = new QHBoxLayout;
        saveRow->addWidget(m_save);
        saveRow->addStretch();
        form->addRow(saveRow);
        m_database = titledField(form, S::databaseField, QStringLiteral("notionDatabaseField"));
        m_database->setText(model->database());
        auto *caption = plainLabel(S::notionCaption);
        caption->setWordWrap(true);
        caption->setFont(viewbits::pixelFont(10));
        makeSecondary(caption);
        form->addRow(caption);
        outer->addStretch();

        connect(m_token, &QLineEdit::textEdited, model, &NotionSettingsModel::setToken);
        // Return saves whatever the field holds: an empty field removes the token.
        connect(m_token, &QLineEdit::returnPressed, this, [this] { save(); });
        // Unlike Return, the button saves only when the model is ready and a token has been typed.
        // The check runs again at click time, not only through the button's enabled state.
        connect(m_save, &QPushButton::clicked, this, [this] {
            if (m_model->canSaveFromButton())
                save();
        });
        connect(m_database, &QLineEdit::textEdited, model, &NotionSettingsModel::setDatabase);
        connect(model, &NotionSettingsModel::stateChanged, this, &NotionTab::refresh);
        // The field is left alone when it already holds the model's token, so a tokenChanged that
        // matches the user's own typing does not reset the cursor or the undo history.
        connect(model, &NotionSettingsModel::tokenChanged, this, [this] {
            if (m_token->text() != m_model->token())
                m_token->setText(m_model->token());
        });
        // refresh runs before load, so the field and button start closed until the store's first
        // answer arrives.
        refresh();
        model->load();
    }

private:
    // The task returned by saveToken is not awaited. The save's end is handled by refresh, which
    // runs on stateChanged and checks m_refocus.
    void save()
    {
        // The focus stays in the token field through the save: the button
        // closes while the store works, and Qt would hand its focus to the
        // next field with that field's text selected.
        m_token->setFocus(Qt::OtherFocusReason);
        m_refocus = true;
        m_model->saveToken();
    }

    void refresh()
    {
        m_title->setText(m_model->tokenTitle());
        // The field's accessible name follows the title, because the title label is not linked to
        // the field.
        m_token->setAccessibleName(m_model->tokenTitle());
        // Read-only rather than closed while a save runs, so it keeps the focus.
        m_token->setEnabled(m_model->loaded());
        m_token->setReadOnly(m_model->saving());
        m_save->setEnabled(m_model->canSaveFromButton());
        // Focus goes back to the token field once, on the first refresh after a save that finds
        // the model ready again.
        if (m_refocus && m_model->ready()) {
            m_refocus = false;
            m_token->setFocus(Qt::OtherFocusReason);
        }
    }

    // Set by save and cleared by the first refresh in which the model is ready.
    bool m_refocus = false;
    NotionSettingsModel *m_model;
    QLabel *m_title = nullptr;
    QLineEdit *m_token;
    QPushButton *m_save;
    QLineEdit *m_database;
};

} // namespace

SettingsWindow::SettingsWindow(ModelFactory makeModels, QWidget *parent)
    : QWidget(parent, Qt::Window), m_makeModels(std::move(makeModels))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(S::windowTitle);
    // The layout starts empty. build reaches it through layout() to add the tab widget, both here
    // and on every rebuild.
    new QVBoxLayout(this);
    build();
    resize(680, 560);
    // Closed from the keyboard too, as the desktop's other windows of settings are.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindow::build()
{
    // Keeps the current tab's index across a rebuild; the first build has no tabs yet and starts
    // at tab 0.
    int shownTab = 0;
    if (m_tabs) {
        shownTab = m_tabs->currentIndex();
        // The old tabs go with their models: nothing typed and not saved stays.
        delete m_tabs;
        for (QObject *m : {static_cast<QObject *>(m_models.general), static_cast<QObject *>(m_models.slack),
                           static_cast<QObject *>(m_models.notion), static_cast<QObject *>(m_models.rules)})
            delete m;
    }
    // Values another program left in the preferences file count too.
    Preferences::instance().reload();
    m_models = m_makeModels();
    // The factory creates the models without a parent. Giving them this window as their parent
    // makes them die with it.
    for (QObject *m : {static_cast<QObject *>(m_models.general), static_cast<QObject *>(m_models.slack),
                       static_cast<QObject *>(m_models.notion), static_cast<QObject *>(m_models.rules)})
        m->setParent(this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    // The icons are tinted once, at 16 pixels, with the palette's primary text colour as it is
    // when built; each page also records its symbol name under symbols::propertyName.
    const QColor ink = primaryText(palette());
    const auto addTab = [&](QWidget *page, const QString &symbol, const QString &title) {
        const int index = m_tabs->addTab(page, symbols::icon(symbol, 16, ink), title);
        page->setProperty(symbols::propertyName, symbol);
        return index;
    };
    addTab(new GeneralTab(m_models.general), QStringLiteral("gearshape"), S::tabGeneral);
    addTab(new SlackClaudeTab(m_models.slack), QStringLiteral("paperplane"), S::tabSlackClaude);
    addTab(new NotionTab(m_models.notion), QStringLiteral("doc.text"), S::tabNotion);
    addTab(new RuleEditorView(m_models.rules), QStringLiteral("gearshape.2"), S::tabAutomation);
    m_tabs->setCurrentIndex(shownTab);
    layout()->addWidget(m_tabs);
}

// For example: the first show finds m_stale false and keeps the tabs the constructor built. Hiding
// then sets m_stale, and the next show rebuilds before the window appears.
void SettingsWindow::setVisible(bool visible)
{
    // Built before showing, so the new tabs show with the window.
    if (visible && !isVisible() && m_stale) {
        m_stale = false;
        build();
    }
    // Visibility is read before the base call, because isVisible reports the new state afterwards.
    // Hiding a window that is already hidden therefore does not mark it stale.
    const bool wasVisible = isVisible();
    QWidget::setVisible(visible);
    // Closed, not minimised: the next opening starts from the stored values.
    if (!visible && wasVisible)
        m_stale = true;
}

SettingsWindow *SettingsWindow::create(QWidget *parent)
{
    // Uses the shared downloader and whether whisper is available in this build.
    return create(WhisperModelDownloader::shared(), whisper::available(), parent);
}

SettingsWindow *SettingsWindow::create(WhisperModelDownloader &downloader, bool whisperBuiltIn, QWidget *parent)
{
    return new SettingsWindow(
        [&downloader, whisperBuiltIn] {
            SettingsModels m;
            m.general = new GeneralSettingsModel(downloader, whisperBuiltIn);
            m.slack = new SlackClaudeSettingsModel;
            m.notion = new NotionSettingsModel;
            m.rules = RuleEditorModel::fromPreferences();
            return m;
        },
        parent);
}

} // namespace harklog
