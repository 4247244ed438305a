/*
 * Builds the automation tab: a 180-pixel rule list with symbol-only add and remove buttons, a
 * divider, and a stacked area whose page 0 is a hint and page 1 a scrolling form. Typing or
 * clicking in the form goes to RuleEditorModel::edit through member-pointer bindings; the list's
 * current-row changes go to selectRow. The model's selectionChanged drives showSelection, which
 * moves the list's selection and refills the form. m_syncing stops the selection that
 * showSelection sets from being reported back to the model.
 */
#include "rule_editor_view.h"

#include "rule_editor_model.h"
#include "settings_strings.h"
#include "view_helpers.h"

#include "ui/components/symbol_widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace harklog {

namespace S = strings::settings;

namespace {

// A rule's row: its name, and "止めている" at the far end while it is switched off.
class RuleRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Enabled rules are painted the default way; paused ones get the style's background with no
    // text, then the name elided into the space left of the tag, then the tag at half opacity.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A copy, so the text can be cleared without touching the option the view passed in.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool paused = index.data(RuleEditorModel::PausedRole).toBool();
        if (!paused) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QFont small = viewbits::pixelFont(10);
        // The tag's text width plus 8 pixels of padding; if the tag measures 40 pixels, the name
        // loses 48.
        const int tagWidth = QFontMetrics(small).horizontalAdvance(S::rulePaused) + 8;
        const QString name = opt.text;
        // With the text cleared the style draws background, selection and icon but no name, so the
        // name is not drawn twice.
        opt.text.clear();
        const QWidget *w = opt.widget;
        // Without a widget there is no style: no background is drawn and the whole row rectangle
        // is used for text.
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QRect text = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w) : opt.rect;
        const bool selected = opt.state & QStyle::State_Selected;
        // Selected rows use the highlighted-text colour so the name stays readable on the
        // selection background.
        QColor fg = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->setPen(fg);
        painter->setFont(opt.font);
        const QRect nameRect = text.adjusted(0, 0, -tagWidth, 0);
        painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                          opt.fontMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));
        // The tag uses the same colour at half alpha.
        fg.setAlphaF(0.5);
        painter->setPen(fg);
        painter->setFont(small);
        // Drawn across the whole text rectangle, right-aligned, so it sits in the space the name
        // gave up.
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignRight, S::rulePaused);
        painter->restore();
    }
};

// A labelled line edit added as one form row; the label wraps, and the title also serves as the
// field's accessible name.
QLineEdit *field(QFormLayout *form, const QString &title, const QString &name)
{
    auto *label = viewbits::plainLabel(title);
    label->setWordWrap(true);
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(title);
    form->addRow(label, edit);
    return edit;
}

// A checkbox taking the whole form row, its title as its own text.
QCheckBox *switchBox(QFormLayout *form, const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title);
    box->setObjectName(name);
    form->addRow(box);
    return box;
}

} // namespace

RuleEditorView::RuleEditorView(RuleEditorModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("ruleEditor"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new QWidget;
    left->setFixedWidth(180);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("ruleList"));
    m_list->setModel(model);
    // Parented to the list, so it is deleted with it.
    m_list->setItemDelegate(new RuleRowDelegate(m_list));
    // One rule at a time, matching the model's single selected id.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are never edited in the list; they change only through the form.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    leftColumn->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    m_add = viewbits::button(QString(), QStringLiteral("addRuleButton"));
    symbols::setSymbol(m_add, QStringLiteral("plus"), 14);
    m_remove = viewbits::button(QString(), QStringLiteral("removeRuleButton"));
    symbols::setSymbol(m_remove, QStringLiteral("minus"), 14);
    // Both buttons show only a symbol, so the name goes into the tooltip and the accessible name.
    for (auto [b, name] : {std::pair{m_add, S::addRule}, std::pair{m_remove, S::removeRule}}) {
        b->setFlat(true);
        b->setToolTip(name);
        b->setAccessibleName(name);
        b->setFixedSize(28, 24);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    leftColumn->addLayout(buttons);
    row->addWidget(left);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(divider);

    // showSelection switches pages by index, so the hint must be added first and the form second.
    m_right = new QStackedWidget;
    m_hint = viewbits::plainLabel(S::ruleHint);
    m_hint->setObjectName(QStringLiteral("ruleHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    viewbits::makeSecondary(m_hint);
    m_right->addWidget(m_hint);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("ruleForm"));
    auto *formColumn = new QVBoxLayout(m_form);
    auto *top = new QFormLayout;
    m_name = field(top, S::ruleName, QStringLiteral("ruleNameField"));
    m_enabled = switchBox(top, S::ruleEnabled, QStringLiteral("ruleEnabledSwitch"));
    formColumn->addLayout(top);

    auto *conditionsBox = new QGroupBox(S::sectionConditions);
    auto *conditions = new QFormLayout(conditionsBox);
    m_folder = field(conditions, S::ruleFolder, QStringLiteral("ruleFolderField"));
    m_tag = field(conditions, S::ruleTag, QStringLiteral("ruleTagField"));
    m_title = field(conditions, S::ruleTitle, QStringLiteral("ruleTitleField"));
    m_domain = field(conditions, S::ruleDomain, QStringLiteral("ruleDomainField"));
    formColumn->addWidget(conditionsBox);

    auto *destinationsBox = new QGroupBox(S::sectionDestinations);
    auto *destinations = new QFormLayout(destinationsBox);
    // Every label in the destinations box sits above its field.
    destinations->setRowWrapPolicy(QFormLayout::WrapAllRows);
    m_slackWebhook = switchBox(destinations, S::ruleSlackWebhook, QStringLiteral("ruleSlackWebhookSwitch"));
    m_slackChannel = field(destinations, S::ruleSlackChannel, QStringLiteral("ruleSlackChannelField"));
    m_webhook = field(destinations, S::ruleWebhook, QStringLiteral("ruleWebhookField"));
    m_notion = switchBox(destinations, S::ruleNotion, QStringLiteral("ruleNotionSwitch"));
    formColumn->addWidget(destinationsBox);

    auto *bottom = new QFormLayout;
    m_confirm = switchBox(bottom, S::ruleConfirm, QStringLiteral("ruleConfirmSwitch"));
    formColumn->addLayout(bottom);
    formColumn->addStretch();
    scroll->setWidget(m_form);
    m_right->addWidget(scroll);
    // Stretch factor 1: the right side takes all width beyond the fixed list.
    row->addWidget(m_right, 1);

    // Edits: only what the user types or clicks reaches the model.
    const auto bindText = [this](QLineEdit *edit, QString AutomationRule::*member) {
        // textEdited, unlike textChanged, is not emitted by setText, so showSelection refilling
        // the form writes nothing back.
        connect(edit, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            // The member pointer picks the field; edit does nothing without a selected rule or
            // when the value is unchanged.
            m_model->edit([&](AutomationRule &r) { r.*member = text; });
        });
    };
    const auto bindFlag = [this](QCheckBox *box, bool AutomationRule::*member) {
        // clicked carries the new checked state and is not emitted by setChecked.
        connect(box, &QCheckBox::clicked, this, [this, member](bool on) {
            m_model->edit([&](AutomationRule &r) { r.*member = on; });
        });
    };
    bindText(m_name, &AutomationRule::name);
    bindFlag(m_enabled, &AutomationRule::enabled);
    bindText(m_folder, &AutomationRule::folder);
    bindText(m_tag, &AutomationRule::tag);
    bindText(m_title, &AutomationRule::titleContains);
    bindText(m_domain, &AutomationRule::domain);
    bindFlag(m_slackWebhook, &AutomationRule::toSlackWebhook);
    bindText(m_slackChannel, &AutomationRule::slackChannelID);
    bindText(m_webhook, &AutomationRule::webhookURL);
    bindFlag(m_notion, &AutomationRule::toNotion);
    bindFlag(m_confirm, &AutomationRule::confirm);

    // The buttons call the model directly; its selectionChanged then refreshes this view.
    connect(m_add, &QPushButton::clicked, model, &RuleEditorModel::addRule);
    connect(m_remove, &QPushButton::clicked, model, &RuleEditorModel::removeSelectedRule);
    // currentChanged also fires when showSelection moves the current index; m_syncing drops those
    // calls.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (!m_syncing)
            m_model->selectRow(index.isValid() ? index.row() : -1);
    });
    connect(model, &RuleEditorModel::selectionChanged, this, &RuleEditorView::showSelection);
    // Fills the list selection, remove button and page once for the model's starting state.
    showSelection();
}

void RuleEditorView::showSelection()
{
    const AutomationRule *rule = m_model->current();
    const int row = m_model->currentRow();
    // Raised across both setCurrentIndex calls so the currentChanged handler does not call
    // selectRow for a change the model made itself.
    m_syncing = true;
    if (row < 0)
        m_list->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    else
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    // Remove is only available while a rule is selected.
    m_remove->setEnabled(m_model->canRemove());
    if (!rule) {
        // The form's fields keep their last values but are hidden behind the hint.
        m_right->setCurrentIndex(0);
        return;
    }
    m_name->setText(rule->name);
    m_enabled->setChecked(rule->enabled);
    m_folder->setText(rule->folder);
    m_tag->setText(rule->tag);
    m_title->setText(rule->titleContains);
    m_domain->setText(rule->domain);
    m_slackWebhook->setChecked(rule->toSlackWebhook);
    m_slackChannel->setText(rule->slackChannelID);
    m_webhook->setText(rule->webhookURL);
    m_notion->setChecked(rule->toNotion);
    m_confirm->setChecked(rule->confirm);
    m_right->setCurrentIndex(1);
}

} // namespace harklog
