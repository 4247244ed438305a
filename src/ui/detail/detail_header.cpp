/*
 * Builds the header of a recording's page from a DetailModel and keeps it in step. The constructor
 * lays out the title editor, the meta row and a flow row of folder button, tag chips and add-tag
 * field. It then connects the model's change signals to the refresh methods and fills the title,
 * meta and folder once. Edits go the other way through model calls: each title keystroke sets the
 * title, Return saves it, and the tag field and chips add and remove tags. The folder menu is
 * filled anew each time it opens. Refreshing the folder also rebuilds the tag row, so the
 * constructor needs no separate tag refresh.
 */
#include "detail_header.h"
#include "detail_model.h"
#include "detail_strings.h"

#include "ui/components/chip.h"
#include "ui/components/colors.h"
#include "ui/components/flow_layout.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"
#include "ui/components/wrap_label.h"

#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace harklog {

namespace str = strings::detail;

// --- Title

TitleEditor::TitleEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("titleEditor"));
    setFont(style::font(26, QFont::Bold));
    setPlaceholderText(str::titlePlaceholder);
    setFrameShape(QFrame::NoFrame);
    // Scroll bars stay off because the field grows with its line count instead, up to three lines.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A title without blanks (a pasted address) wraps anywhere.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves the focus on rather than putting a tab character into the title.
    setTabChangesFocus(true);
    // With no document margin, the text sits flush, and sizeHint's line count times line spacing
    // covers it.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // The vertical policy is fixed, so the height is exactly sizeHint, which fitHeight changes
    // through m_lines.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each text change counts the lines again, so the field grows or shrinks while typing.
    connect(this, &QPlainTextEdit::textChanged, this, &TitleEditor::fitHeight);
}

QSize TitleEditor::sizeHint() const
{
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // The height is the line count times the line spacing, plus the frame on both sides, plus 4
    // pixels. For example, two lines at spacing 35 with frame 0 give 74.
    return {QPlainTextEdit::sizeHint().width(), m_lines * lineHeight + 2 * frameWidth() + 4};
}

QSize TitleEditor::minimumSizeHint() const
{
    // The field wraps: a few characters are the least it needs.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("ああ")) + 2 * frameWidth(), sizeHint().height()};
}

void TitleEditor::keyPressEvent(QKeyEvent *event)
{
    // Both the main Return and keypad Enter submit, and the key is swallowed, so typing never adds
    // a newline.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit submitted();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TitleEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew, which can change the line count.
    fitHeight();
}

void TitleEditor::fitHeight()
{
    int lines = 0;
    // Counts visual lines, not paragraphs: each block adds its laid-out line count, and at least 1
    // even before it has a layout.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // For example, a title wrapping to 5 lines keeps the field at 3, and an empty one keeps it at
    // 1.
    lines = std::clamp(lines, 1, 3);
    if (lines != m_lines) {
        m_lines = lines;
        // The layout is asked again only when the count changes, so a resize that leaves the count
        // as it was does nothing more.
        updateGeometry();
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// --- Tag field

TagField::TagField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("tagField"));
    setPlaceholderText(str::addTagPlaceholder);
    setFont(style::font(style::TextStyle::Caption));
    setFrame(false);
    // The margins keep the text off the rounded ends drawn in paintEvent.
    setTextMargins(8, 3, 8, 3);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = palette();
    // A transparent base lets the row behind show through; only the outline drawn in paintEvent
    // marks the field.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    // The width is fixed, so typed text never widens the field or shifts the flow row.
    setFixedWidth(90 + 16);
}

void TagField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is drawn over the base paint, in the text color at 12% opacity.
    QColor outline = primaryText(palette());
    outline.setAlphaF(0.12);
    p.setPen(QPen(outline, 1));
    // The rectangle is inset by half a pixel so the 1-pixel pen falls on whole pixels; a radius of
    // half the height rounds the ends fully.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// --- Folder menu button

namespace {

// The folder menu's button: a chip without remove button as its face. It is
// as wide as the chip wants, narrower only by cutting the folder's name.
class FolderButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    void setChip(Chip *chip)
    {
        // The previous chip is deleted. m_chip is a QPointer, so it reads null if that chip was
        // destroyed some other way.
        delete m_chip;
        m_chip = chip;
        chip->setParent(this);
        // The chip ignores the mouse, so clicks reach the button and open its menu.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The chip covers the whole button, and updateGeometry makes the layout take the new
        // chip's size hints.
        chip->setGeometry(rect());
        chip->show();
        updateGeometry();
    }

    // Both hints come from the chip; with no chip yet they are invalid sizes.
    QSize sizeHint() const override { return m_chip ? m_chip->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return m_chip ? m_chip->minimumSizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        if (m_chip)
            m_chip->setGeometry(rect());
    }

    bool event(QEvent *event) override
    {
        // The chip takes no mouse: its tool tip (the whole name, when cut) shows here.
        if (event->type() == QEvent::ToolTip && m_chip && !m_chip->toolTip().isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), m_chip->toolTip(), this);
            return true;
        }
        return QToolButton::event(event);
    }

private:
    QPointer<Chip> m_chip;
};

} // namespace

// --- Header

// One item of the meta row: a symbol and a text. Texts that come from data
// (an attendee's name) wrap anywhere rather than widen the page.
static QWidget *metaItem(const QString &name, const QString &symbol, QLabel **text, QWidget *parent,
                         bool wraps = false)
{
    auto *item = new QWidget(parent);
    item->setObjectName(name);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new QLabel(item);
    symbols::setSymbol(icon, symbol, 12, symbols::Tone::Secondary);
    // A wrapping text can grow several lines tall, so its icon stays at the top.
    row->addWidget(icon, 0, wraps ? Qt::AlignTop : Qt::Alignment());
    QLabel *label = wraps ? new WrapLabel(item) : new QLabel(item);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::font(style::TextStyle::Callout));
    style::setSecondary(label);
    row->addWidget(label);
    *text = label;
    return item;
}

DetailHeader::DetailHeader(DetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("detailHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_title = new TitleEditor(this);
    column->addWidget(m_title);
    // Every edit goes to the model at once, while the write to the library happens in saveTitle,
    // which Return triggers.
    connect(m_title, &QPlainTextEdit::textChanged, this, [this] { m_model.setTitle(m_title->toPlainText()); });
    connect(m_title, &TitleEditor::submitted, this, [this] { m_model.saveTitle(); });

    auto *meta = new QHBoxLayout;
    meta->setSpacing(16);
    QLabel *onlineText = nullptr;
    // Meta items align to the top, so a tall wrapping attendee list does not move the others.
    meta->addWidget(metaItem(QStringLiteral("metaDate"), QStringLiteral("calendar"), &m_date, this), 0, Qt::AlignTop);
    meta->addWidget(metaItem(QStringLiteral("metaDuration"), QStringLiteral("clock"), &m_duration, this), 0,
                    Qt::AlignTop);
    // Only the attendee text wraps, since those names come from data.
    m_attendees = metaItem(QStringLiteral("metaAttendees"), QStringLiteral("person.2"), &m_attendeesText, this, true);
    m_attendeesText->setObjectName(QStringLiteral("metaAttendeesText"));
    meta->addWidget(m_attendees, 0, Qt::AlignTop);
    m_online = metaItem(QStringLiteral("metaOnline"), QStringLiteral("video"), &onlineText, this);
    onlineText->setText(str::onlineMeeting);
    meta->addWidget(m_online, 0, Qt::AlignTop);
    // The trailing stretch keeps the items packed at the start of the row.
    meta->addStretch(1);
    column->addLayout(meta);

    m_tagsRow = new QWidget(this);
    m_tagsRow->setObjectName(QStringLiteral("tagsRow"));
    m_tagsFlow = new FlowLayout(m_tagsRow, 6);
    m_tagsFlow->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_tagsRow);

    // The folder button lives in the tag row and is added to the flow again on each tag refresh.
    m_folderButton = new FolderButton(m_tagsRow);
    m_folderButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_folderButton->setObjectName(QStringLiteral("folderMenuButton"));
    // A click opens the menu at once, and the style sheet hides the indicator, so only the chip
    // shows.
    m_folderButton->setPopupMode(QToolButton::InstantPopup);
    m_folderButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; padding: 0; }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    m_folderMenu = new QMenu(m_folderButton);
    m_folderMenu->setObjectName(QStringLiteral("folderMenu"));
    m_folderButton->setMenu(m_folderMenu);
    // The menu is filled just before it shows, so it lists the folders as they stand at that
    // moment.
    connect(m_folderMenu, &QMenu::aboutToShow, this, &DetailHeader::fillFolderMenu);

    m_tagField = new TagField(m_tagsRow);
    // Only Return adds: leaving the field keeps what was typed and adds nothing.
    connect(m_tagField, &QLineEdit::returnPressed, this, [this] {
        // The text is read and the field cleared before the model call, so the field empties even
        // when the model rejects the tag as empty or duplicate.
        const QString typed = m_tagField->text();
        m_tagField->clear();
        m_model.addTag(typed);
    });

    // Each model signal refreshes only its own part; tagsChanged rebuilds the chip row.
    connect(&m_model, &DetailModel::titleChanged, this, &DetailHeader::refreshTitle);
    connect(&m_model, &DetailModel::recordingChanged, this, &DetailHeader::refreshMeta);
    connect(&m_model, &DetailModel::tagsChanged, this, &DetailHeader::refreshTags);
    connect(&m_model, &DetailModel::groupChanged, this, &DetailHeader::refreshFolder);
    refreshTitle();
    refreshMeta();
    refreshFolder();
}

void DetailHeader::refreshTitle()
{
    // Compared first because the model's title is set from this editor on every keystroke; writing
    // it back each time would reset the cursor while typing.
    if (m_title->toPlainText() != m_model.title())
        m_title->setPlainText(m_model.title());
}

void DetailHeader::refreshMeta()
{
    m_date->setText(m_model.dateText());
    m_duration->setText(m_model.durationText());
    const QString attendees = m_model.attendeeLabel();
    m_attendeesText->setText(attendees);
    // Names come from calendar invitations: never markup (a tool tip that
    // looks like HTML is shown as rich text, pictures and all).
    const QString help = m_model.attendeeHelp();
    m_attendees->setToolTip(help.isEmpty() ? QString() : Qt::convertFromPlainText(help));
    // The attendee item hides when there is no label. The online item shows only when the model
    // reports an online meeting.
    m_attendees->setVisible(!attendees.isEmpty());
    m_online->setVisible(m_model.onlineMeeting());
}

void DetailHeader::refreshFolder()
{
    const QString group = m_model.group();
    // A fresh chip each time, showing the folder's name or the no-folder text, with a null remove
    // callback.
    auto *chip = new Chip(group.isEmpty() ? str::noFolder : group, QStringLiteral("folder"), nullptr);
    chip->setObjectName(QStringLiteral("folderChip"));
    // setChip makes the button the chip's parent and deletes the previous chip.
    static_cast<FolderButton *>(m_folderButton)->setChip(chip);
    // The accessible name follows the chip's text, so a screen reader hears the folder.
    m_folderButton->setAccessibleName(chip->text());
    refreshTags();
}

void DetailHeader::refreshTags()
{
    // A tag removed from the keyboard takes its button, which held the
    // focus: it passes to the next tag's button, or to the add-tag field.
    int focused = -1;
    // Found before anything is deleted. For example, the index is 2 when the third tag's remove
    // button holds the focus.
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i]->isAncestorOf(QApplication::focusWidget()))
            focused = i;
    // Deleting the layout items leaves their widgets alive, so the folder button and field can be
    // added again while the old chips are deleted next.
    while (QLayoutItem *item = m_tagsFlow->takeAt(0))
        delete item;
    qDeleteAll(m_chips);
    m_chips.clear();

    // The order in the flow is the folder button, then the tags in model order, then the field.
    m_tagsFlow->addWidget(m_folderButton);
    for (const QString &tag : m_model.tags()) {
        // Each chip captures its tag by value, so removal names the tag rather than a position
        // that may have moved.
        auto *chip = new Chip(str::tagPrefix + tag, QString(), [this, tag] {
            // Queued: the chip that asks goes away with the change.
            QMetaObject::invokeMethod(this, [this, tag] { m_model.removeTag(tag); }, Qt::QueuedConnection);
        }, m_tagsRow);
        chip->setObjectName(QStringLiteral("tagChip"));
        m_tagsFlow->addWidget(chip);
        m_chips.append(chip);
    }
    m_tagsFlow->addWidget(m_tagField);

    // Tab goes through the row as it reads: the folder, each tag's remove
    // button, then the field (new chips would otherwise come after it).
    QList<QWidget *> removes;
    // Only chips with a remove button take part; each button is found by its object name.
    for (QWidget *chip : std::as_const(m_chips))
        if (auto *remove = chip->findChild<QToolButton *>(QStringLiteral("chipRemove")))
            removes.append(remove);
    QWidget *previous = m_folderButton;
    for (QWidget *remove : std::as_const(removes)) {
        QWidget::setTabOrder(previous, remove);
        previous = remove;
    }
    QWidget::setTabOrder(previous, m_tagField);
    // In the example above, removes[2], the next tag's button, takes the focus. If the last tag
    // was removed, the index runs past the list and the field takes the focus instead.
    if (focused >= 0)
        (focused < removes.size() ? removes[focused] : m_tagField)->setFocus(Qt::TabFocusReason);
}

void DetailHeader::fillFolderMenu()
{
    // The menu is rebuilt on each opening; clear() deletes the old actions and their connections.
    m_folderMenu->clear();
    for (const FolderEntry &entry : m_model.folderEntries()) {
        // "&" in a name is a character, not a mnemonic mark.
        QAction *action = m_folderMenu->addAction(QString(entry.name).replace(u'&', QStringLiteral("&&")));
        // Only the current folder is checkable, so it alone shows a check mark.
        action->setCheckable(entry.current);
        action->setChecked(entry.current);
        // The raw name is captured rather than the escaped text, so the model gets the real folder
        // name.
        const QString name = entry.name;
        connect(action, &QAction::triggered, this, [this, name] { m_model.moveToFolder(name); });
    }
    // The divider separates folder names from the commands and appears only when there are names.
    if (m_model.folderMenuHasDivider())
        m_folderMenu->addSeparator();
    connect(m_folderMenu->addAction(str::newFolderItem), &QAction::triggered, this, &DetailHeader::askNewFolder);
    if (m_model.canRemoveFromFolder())
        connect(m_folderMenu->addAction(str::removeFromFolder), &QAction::triggered, this,
                [this] { m_model.removeFromFolder(); });
}

void DetailHeader::askNewFolder()
{
    // The dialog is parented to the window so it is modal there, and it is deleted on close, so
    // each request builds a new one.
    auto *dialog = new NewFolderDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The model outlives the page; a dialog answered after the page went does nothing.
    QPointer<DetailHeader> self(this);
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self)
            self->m_model.createFolder(dialog->name());
    });
    // open() shows the dialog and returns at once; the answer arrives through accepted.
    dialog->open();
}

// --- New folder

NewFolderDialog::NewFolderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("newFolderDialog"));
    setWindowTitle(str::newFolderTitle);
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(str::newFolderTitle, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(style::font(style::TextStyle::Headline));
    column->addWidget(title);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("newFolderName"));
    m_name->setPlaceholderText(str::newFolderPlaceholder);
    m_name->setMinimumWidth(240);
    column->addWidget(m_name);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(str::newFolderCancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("newFolderCancel"));
    // Cancel is not auto-default, so Return in the name field presses Create, the default button.
    cancel->setAutoDefault(false);
    QPushButton *create = buttons->addButton(str::newFolderCreate, QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("newFolderCreate"));
    create->setDefault(true);
    // Create has the accept role, so it and Return accept, while Cancel and Escape reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

QString NewFolderDialog::name() const
{
    // Returns the raw text; the model's createFolder trims blanks and ignores an empty name.
    return m_name->text();
}

} // namespace harklog
