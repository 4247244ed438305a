/*
 * Builds the Slack and automation confirmation dialogs on top of their models. Each dialog takes
 * ownership of its model, forwards clicks to it, and redraws through refresh on every changed
 * signal. The model's finished signal accepts the dialog, and Cancel rejects it. refresh finds
 * most widgets by object name instead of keeping members, so those names must stay unique in each
 * dialog. The Slack sheet starts its first load on its first show; the automation sheet lets each
 * rule's name and destination labels toggle its check box through an event filter.
 */
#include "confirm_sheets.h"

#include "confirm_model.h"
#include "sheets_strings.h"

#include "ui/components/colors.h"
#include "ui/components/text_styles.h"
#include "ui/settings/view_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace harklog {

namespace S = strings::sheets;
using viewbits::plainLabel;

namespace {

// The font is set first and then read back, so the bold is applied on top of the Title2 style.
QLabel *titleLabel(const QString &text)
{
    auto *l = plainLabel(text);
    l->setFont(style::font(style::TextStyle::Title2));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Hidden at the start; each refresh shows it only when the model has an error.
QLabel *errorLabel(const QString &name)
{
    auto *l = plainLabel(QString());
    l->setObjectName(name);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, accentRed());
    l->setPalette(p);
    l->hide();
    return l;
}

} // namespace

// ---- Slack -------------------------------------------------------------------

SlackConfirmSheet::SlackConfirmSheet(SlackConfirmModel *model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("slackConfirmSheet"));
    setWindowTitle(S::slackTitle);
    setWindowModality(Qt::WindowModal);
    // The model becomes a child of the dialog and is deleted with it.
    model->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(titleLabel(S::slackTitle));

    auto *destinationRow = new QHBoxLayout;
    auto *pickerLabel = plainLabel(S::slackDestination);
    pickerLabel->setObjectName(QStringLiteral("slackPickerLabel"));
    auto *picker = new QComboBox;
    picker->setObjectName(QStringLiteral("slackDestinationPicker"));
    // As wide as its longest entry, up to 420, again whenever the channels
    // come in ("自分へのDM（見えるのは自分だけ）・Acme" shows whole).
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMaximumWidth(420);
    picker->setMinimumWidth(240);
    pickerLabel->setBuddy(picker);
    auto *busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("slackLoading"));
    // A 0..0 range makes QProgressBar show an endless busy animation.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(60, 8);
    auto *reload = viewbits::button(S::slackReload, QStringLiteral("slackReloadButton"));
    // Takes the picker's place when the claude tool is missing and the model has a label for the
    // configured destination.
    auto *fixedDestination = plainLabel(QString());
    fixedDestination->setObjectName(QStringLiteral("slackDestinationLabel"));
    viewbits::makeSecondary(fixedDestination);
    destinationRow->addWidget(pickerLabel);
    destinationRow->addWidget(picker);
    destinationRow->addWidget(busy);
    destinationRow->addWidget(reload);
    destinationRow->addWidget(fixedDestination);
    destinationRow->addStretch();
    column->addLayout(destinationRow);

    // Filled once from the model's text; the field is read-only, so what is shown is what send
    // posts.
    auto *message = new QPlainTextEdit(model->text());
    message->setObjectName(QStringLiteral("slackMessage"));
    message->setReadOnly(true);
    message->setFixedHeight(300);
    message->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(message);

    auto *error = errorLabel(QStringLiteral("slackError"));
    column->addWidget(error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = viewbits::button(S::slackCancel, QStringLiteral("slackCancelButton"));
    auto *send = viewbits::button(S::slackSend, QStringLiteral("slackSendButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    setFixedWidth(660);

    // The picker stores only what the user picks: `activated` is not sent for
    // the index a combo box sets by itself while it is filled.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        m_model->choose(picker->itemData(index).toString());
    });
    // A forced reload skips the cache; load ignores the click if a load is already running, and
    // the button is disabled meanwhile anyway.
    connect(reload, &QPushButton::clicked, this, [this] { m_model->load(true); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The send task is not awaited; canSend inside send and the disabled button keep a second
    // click from sending twice.
    connect(send, &QPushButton::clicked, this, [this] { m_model->send(); });
    connect(model, &SlackConfirmModel::changed, this, &SlackConfirmSheet::refresh);
    connect(model, &SlackConfirmModel::finished, this, &QDialog::accept);
    refresh();
}

void SlackConfirmSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        // The first show loads from the cache; only the reload button forces a fresh listing.
        m_model->load(false);
    }
}

void SlackConfirmSheet::refresh()
{
    auto *picker = findChild<QComboBox *>(QStringLiteral("slackDestinationPicker"));
    // With the tool: picker, label and reload button, plus the busy bar while loading. Without it:
    // only the fixed label, and only when the model has one.
    const bool claude = m_model->hasClaude();
    findChild<QLabel *>(QStringLiteral("slackPickerLabel"))->setVisible(claude);
    picker->setVisible(claude);
    findChild<QWidget *>(QStringLiteral("slackLoading"))->setVisible(claude && m_model->loading());
    auto *reload = findChild<QPushButton *>(QStringLiteral("slackReloadButton"));
    reload->setVisible(claude);
    reload->setEnabled(!m_model->loading());
    auto *fixed = findChild<QLabel *>(QStringLiteral("slackDestinationLabel"));
    const std::optional<QString> label = m_model->destinationLabel();
    fixed->setVisible(!claude && label.has_value());
    fixed->setText(label ? S::slackDestinationPrefix + *label : QString());

    // The picker is rebuilt on each refresh. The blocker keeps the clear and refill from sending
    // index-change signals; activated is not sent by them anyway.
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const SlackConfirmModel::Destination &d : m_model->destinations())
        picker->addItem(d.text, d.tag);
    // Example: webhook configured, channels A and B, B selected, so the entries are webhook, A, B
    // and the index is 2. An index of -1 leaves the box showing nothing.
    picker->setCurrentIndex(m_model->selectedIndex());

    auto *error = findChild<QLabel *>(QStringLiteral("slackError"));
    error->setText(m_model->error());
    error->setVisible(!m_model->error().isEmpty());
    auto *send = findChild<QPushButton *>(QStringLiteral("slackSendButton"));
    send->setText(m_model->sending() ? S::sending : S::slackSend);
    // canSend is false while sending, so the button is off until send fails or the sheet closes.
    send->setEnabled(m_model->canSend());
}

// ---- Automation ----------------------------------------------------------------

AutomationConfirmSheet::AutomationConfirmSheet(AutomationConfirmModel *model, QWidget *parent)
    : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("automationConfirmSheet"));
    setWindowTitle(S::automationTitle);
    setWindowModality(Qt::WindowModal);
    model->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(titleLabel(S::automationTitle));
    auto *lead = plainLabel(model->lead());
    lead->setObjectName(QStringLiteral("automationLead"));
    lead->setWordWrap(true);
    viewbits::makeSecondary(lead);
    column->addWidget(lead);

    for (const AutomationRule &rule : model->rules()) {
        auto *row = new QHBoxLayout;
        auto *check = new QCheckBox;
        check->setObjectName(QStringLiteral("ruleCheck"));
        // The rule id is kept on the box so refresh can map each box back to its rule.
        check->setProperty("ruleId", rule.id);
        // The box has no text of its own, so the rule's name is given for accessibility.
        check->setAccessibleName(rule.name);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = plainLabel(rule.name);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto *destinations = plainLabel(AutomationConfirmModel::destinationsLine(rule));
        destinations->setFont(style::font(style::TextStyle::Callout));
        destinations->setWordWrap(true);
        viewbits::makeSecondary(destinations);
        texts->addWidget(name);
        texts->addWidget(destinations);
        // The rule's name and destinations label its box: a click on either toggles it.
        for (QLabel *label : {name, destinations}) {
            // eventFilter reads this property to find the box a label stands for.
            label->setProperty("labelFor", QVariant::fromValue<QObject *>(check));
            label->installEventFilter(this);
        }
        row->addWidget(check, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        column->addLayout(row);
        // The id is copied so the lambda does not refer to the loop variable.
        const QUuid id = rule.id;
        // clicked is sent only by user action and by click() from eventFilter, never by refresh's
        // setChecked, so the model and the boxes cannot loop.
        connect(check, &QCheckBox::clicked, this, [this, id](bool on) { m_model->setOn(id, on); });
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = viewbits::button(S::automationCancel, QStringLiteral("automationCancelButton"));
    auto *send = viewbits::button(S::automationSend, QStringLiteral("automationSendButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    setFixedWidth(560);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, [this] { m_model->send(); });
    connect(model, &AutomationConfirmModel::changed, this, &AutomationConfirmSheet::refresh);
    connect(model, &AutomationConfirmModel::finished, this, &QDialog::accept);
    refresh();
}

bool AutomationConfirmSheet::eventFilter(QObject *watched, QEvent *event)
{
    // A release rather than a press, and only inside the label, so pressing then dragging off a
    // label does not toggle.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *check = qobject_cast<QCheckBox *>(watched->property("labelFor").value<QObject *>());
        auto *label = qobject_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (check && label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())
            && check->isEnabled()) {
            // click() toggles the box and sends clicked, which reaches setOn just as a direct
            // click would; returning true keeps the label from seeing the event.
            check->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AutomationConfirmSheet::refresh()
{
    // Each box is set from the model, so a click the model ignored, such as one while running,
    // snaps back. All boxes are disabled while the rules run.
    for (QCheckBox *check : findChildren<QCheckBox *>(QStringLiteral("ruleCheck"))) {
        check->setChecked(m_model->isOn(check->property("ruleId").toUuid()));
        check->setEnabled(!m_model->running());
    }
    auto *send = findChild<QPushButton *>(QStringLiteral("automationSendButton"));
    send->setText(m_model->running() ? S::sending : S::automationSend);
    // canSend needs at least one rule checked and no run under way.
    send->setEnabled(m_model->canSend());
}

} // namespace harklog
