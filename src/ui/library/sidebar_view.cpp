/*
 * Builds the sidebar column and keeps it in step with SidebarModel and MeetingRecorder. The search
 * field and the folder picker feed the model's query and filter. The model's signals redraw the
 * folder picker and the no-results overlay, and RecordingListModel, built on the same model, feeds
 * the list that RowDelegate draws. After each reset of the list model, the remembered recording id
 * is selected again under a guard, so only the user's own moves emit recordingSelected.
 * RecordingListView keeps the keyboard cursor off rows that are not enabled, which is how day
 * headers are flagged.
 */
#include "sidebar_view.h"
#include "recording_list_model.h"
#include "sidebar_model.h"
#include "sidebar_strings.h"

#include "capture/meeting_recorder.h"
#include "common/format.h"
#include "ui/components/button_styles.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/symbols.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"
#include "ui/components/wrap_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>

namespace harklog {

namespace {

// Window text at half opacity. It is used for day headers and for the folder icons in the picker.
QColor secondary(const QPalette &palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.5);
    return c;
}

// Section headers and recording rows: icon, title on one line, subtitle below.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Row heights are fixed: 30 px for a header and 44 px for a recording. The style option is
    // ignored, and 200 is only a nominal width. The list turns uniform sizes off, so it asks for
    // every row.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const bool header = index.data(RecordingListModel::KindRole).toString() == u"header";
        return QSize(200, header ? 30 : 44);
    }

    // Every path goes through save() and restore(), so font, pen and brush changes never leak into
    // the next row. The header branch restores before it returns early.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QPalette &pal = option.palette;
        const QRect r = option.rect;
        if (index.data(RecordingListModel::KindRole).toString() == u"header") {
            p->setFont(style::font(style::TextStyle::Subheadline));
            QFont f = p->font();
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            // A header is not enabled (the keys pass over it), yet reads as any label.
            QPalette active = pal;
            active.setCurrentColorGroup(QPalette::Active);
            p->setPen(secondary(active));
            // The text box is inset 10 px at the sides, 8 px at the top and 2 px at the bottom,
            // and the text is bottom-aligned. In a 30 px header that leaves a 20 px box, with the
            // label sitting close to the first recording below it.
            p->drawText(r.adjusted(10, 8, -10, -2), Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
            p->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        // A selected row gets a highlight pill inset 4 px at the sides and 1 px at the top and
        // bottom, with 6 px corners. The 1 px gaps keep neighbouring selections from touching.
        if (selected) {
            p->setRenderHint(QPainter::Antialiasing);
            QColor fill = pal.color(QPalette::Highlight);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(QRectF(r.adjusted(4, 1, -4, -1)), 6, 6);
        }
        const QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText);
        QColor sub = text;
        // Icon and subtitle share this colour: 80% of the text colour on the highlight, 50%
        // elsewhere.
        sub.setAlphaF(selected ? 0.8 : 0.5);

        // A 12 px symbol in the subtitle colour, rendered at the device's pixel ratio so it stays
        // sharp on high-density screens. A null pixmap simply leaves the icon column empty.
        const QPixmap icon = symbols::pixmap(index.data(RecordingListModel::SymbolRole).toString(), 12, sub,
                                             p->device()->devicePixelRatioF());
        const int left = r.left() + 12;
        if (!icon.isNull())
            p->drawPixmap(QPoint(left + 3, r.top() + 3 + 4), icon);
        // paint and helpEvent both take the title box from titleRectIn. A tool tip therefore
        // appears exactly when paint has had to cut the title.
        const QRect titleRect = titleRectIn(r);
        const int textLeft = titleRect.left();
        const QFont titleFont = this->titleFont();
        p->setFont(titleFont);
        p->setPen(text);
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, titleRect.width()));
        // titleRect.bottom() is top + 21, so the subtitle box runs from top + 24 to top + 38. That
        // fits inside the 44 px row.
        const QRect subRect(textLeft, titleRect.bottom() + 3, titleRect.width(), 15);
        QFont subFont = style::font(style::TextStyle::Caption);
        p->setFont(subFont);
        p->setPen(sub);
        p->drawText(subRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subFont).elidedText(index.data(RecordingListModel::SubtitleRole).toString(),
                                                     Qt::ElideRight, subRect.width()));
        p->restore();
    }

    // A title cut with "…" shows whole in its tool tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        // Headers, and any help event other than a tool tip, get the default handling.
        if (event->type() != QEvent::ToolTip || index.data(RecordingListModel::KindRole).toString() == u"header")
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString title = index.data().toString();
        // The whole title is measured against the box width with the same font paint uses.
        if (QFontMetrics(titleFont()).horizontalAdvance(title) > titleRectIn(option.rect).width())
            QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(title), view->viewport(), option.rect);
        else
            QToolTip::hideText();
        // The event is reported as handled even when no tip is shown. A tip left over from a cut
        // title is hidden instead of being passed on.
        return true;
    }

private:
    // Shared by paint and helpEvent. If they used different fonts, the tool tip would no longer
    // match the elision.
    static QFont titleFont() { return style::font(13, QFont::Medium); }

    static QRect titleRectIn(const QRect &row)
    {
        // Text starts 40 px in: a 12 px margin, an 18 px icon column and a 10 px gap. For a 250 px
        // row with left 0 and right 249, the box is 199 px wide and 18 px tall, starting at top +
        // 4.
        const int textLeft = row.left() + 12 + 18 + 10;
        return QRect(textLeft, row.top() + 4, row.right() - 10 - textLeft, 18);
    }
};

// The keys move from recording to recording: a day header (not enabled) is
// passed over in the direction of the move, also by Home and the page keys.
class RecordingListView : public QListView {
public:
    using QListView::QListView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Qt picks the target first. Only a target that lands on a row that is not enabled is
        // corrected.
        const QModelIndex to = QListView::moveCursor(action, modifiers);
        if (!to.isValid() || (model()->flags(to) & Qt::ItemIsEnabled))
            return to;
        // MoveEnd counts as upward because, from the last row, an enabled row can only lie above
        // it. Home lands on the first row and searches downward.
        const bool up = action == MoveUp || action == MovePageUp || action == MovePrevious || action == MoveLeft
                        || action == MoveEnd;
        // The first pass follows the move and the second goes the other way. For example, MoveUp
        // from row 1 onto a header at row 0 finds nothing above, so the downward pass returns row
        // 1 and the cursor stays put.
        for (const int step : {up ? -1 : 1, up ? 1 : -1}) {
            for (int row = to.row() + step; row >= 0 && row < model()->rowCount(); row += step) {
                const QModelIndex at = model()->index(row, 0);
                if (model()->flags(at) & Qt::ItemIsEnabled)
                    return at;
            }
        }
        // The fallback when no row is enabled at all.
        return currentIndex();
    }
};

} // namespace

SidebarView::SidebarView(SidebarModel &model, MeetingRecorder &recorder, QWidget *parent)
    : QWidget(parent), m_model(model), m_recorder(recorder)
{
    setObjectName(QStringLiteral("sidebar"));
    setMinimumWidth(250);
    setMaximumWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 6);
    top->setSpacing(6);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(strings::sidebar::searchPrompt);
    m_search->setClearButtonEnabled(true);
    top->addWidget(m_search, 1);
    m_import = new QToolButton(this);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setText(strings::sidebar::importLabel);
    m_import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_import->setAutoRaise(true);
    symbols::setSymbol(m_import, QStringLiteral("plus"), 14);
    top->addWidget(m_import);
    column->addLayout(top);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(12, 6, 12, 8);
    header->setSpacing(10);
    m_record = new QPushButton(this);
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_record->setFont(style::font(13, QFont::DemiBold, style::Digits::Monospaced));
    RecordButtonStyle::apply(m_record, false);
    header->addWidget(m_record);
    m_folders = new QComboBox(this);
    m_folders->setObjectName(QStringLiteral("folderPicker"));
    m_folders->setAccessibleName(strings::sidebar::folderPickerName);
    // A folder's name may be of any length: its list is never wider than the
    // sidebar can be, and a long name is cut with "…".
    m_folders->view()->setTextElideMode(Qt::ElideMiddle);
    // The popup of the folder list may be no wider than the sidebar's 400 px maximum.
    m_folders->view()->window()->setMaximumWidth(maximumWidth());
    header->addWidget(m_folders);
    column->addLayout(header);

    // The list model reads from the same SidebarModel that this view drives.
    m_listModel = new RecordingListModel(m_model, this);
    m_list = new RecordingListView(this);
    m_list->setObjectName(QStringLiteral("recordingList"));
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setLayoutMode(QListView::Batched);
    column->addWidget(m_list, 1);

    // The overlay is a child of the list and is laid over its viewport. Mouse events pass through
    // it, so the list underneath still gets clicks and scrolling.
    m_noResults = new QWidget(m_list);
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_noResults->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *noResultsColumn = new QVBoxLayout(m_noResults);
    auto *glass = new QLabel(m_noResults);
    symbols::setSymbol(glass, QStringLiteral("magnifyingglass"), 32, symbols::Tone::Secondary);
    glass->setAlignment(Qt::AlignCenter);
    noResultsColumn->addStretch(1);
    noResultsColumn->addWidget(glass);
    auto *noResultsTitle = new QLabel(strings::sidebar::noResultsTitle, m_noResults);
    noResultsTitle->setFont(style::font(style::TextStyle::Title3));
    noResultsTitle->setAlignment(Qt::AlignCenter);
    noResultsColumn->addWidget(noResultsTitle);
    // The search text may have no break opportunity: it wraps anywhere.
    m_noResultsText = new WrapLabel(m_noResults);
    m_noResultsText->setAlignment(Qt::AlignCenter);
    style::setSecondary(m_noResultsText);
    noResultsColumn->addWidget(m_noResultsText);
    // Stretches of 1 above and 2 below put the message a third of the way down rather than in the
    // middle.
    noResultsColumn->addStretch(2);

    connect(m_search, &QLineEdit::textChanged, &m_model, &SidebarModel::setQuery);
    connect(m_import, &QToolButton::clicked, this, &SidebarView::importClicked);
    connect(m_record, &QPushButton::clicked, this, &SidebarView::recordClicked);
    // activated fires only on a user's choice. The programmatic clear and setCurrentIndex in
    // updateFolderPicker therefore never write back into the model's filter.
    connect(m_folders, &QComboBox::activated, this, [this](int index) {
        m_model.setGroupFilter(m_folders->itemData(index).toString());
    });
    connect(&m_model, &SidebarModel::groupsChanged, this, &SidebarView::updateFolderPicker);
    connect(&m_model, &SidebarModel::groupFilterChanged, this, &SidebarView::updateFolderPicker);
    connect(&m_model, &SidebarModel::sectionsChanged, this, &SidebarView::updateNoResults);
    // Typing on while nothing matches leaves the list as it is: the text still changes.
    connect(&m_model, &SidebarModel::queryChanged, this, &SidebarView::updateNoResults);
    // A reset drops the selection, so it is put back by id after every rebuild.
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &SidebarView::restoreSelection);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Three cases are ignored here: the reselection done by restoreSelection, a
                // cleared current index, and header rows. m_selection is left unchanged by them,
                // which lets a recording hidden by a filter be reselected once it is listed again.
                if (m_restoring || !current.isValid() || m_listModel->isHeader(current.row()))
                    return;
                const QString id = current.data(RecordingListModel::IdRole).toString();
                m_selection = id;
                emit recordingSelected(id);
            });
    connect(&m_recorder, &MeetingRecorder::recordingChanged, this, &SidebarView::updateRecordButton);
    connect(&m_recorder, &MeetingRecorder::elapsedChanged, this, &SidebarView::updateRecordButton);

    // The help texts start with empty parentheses until setShortcutTexts is called with real key
    // names.
    setShortcutTexts(QString(), QString());
    // These signals only report later changes, so the initial state is pulled here once.
    updateRecordButton();
    updateFolderPicker();
    updateNoResults();
}

void SidebarView::setShortcutTexts(const QString &record, const QString &import)
{
    m_record->setToolTip(strings::sidebar::recordHelp(record));
    m_import->setToolTip(strings::sidebar::importHelp(import));
    // The import button's accessible name is the same help text, shortcut included.
    m_import->setAccessibleName(strings::sidebar::importHelp(import));
}

void SidebarView::setSelection(const std::optional<QString> &id)
{
    // Stored before restoring. While m_restoring is set, the resulting current change is not
    // reported back.
    m_selection = id;
    restoreSelection();
}

void SidebarView::restoreSelection()
{
    // A rebuilt list keeps the selected recording selected (and in view).
    m_restoring = true;
    // With no id, or a row below zero, the list is cleared but m_selection is kept. A later reset
    // can then select the recording again.
    const int row = m_selection ? m_listModel->rowOf(*m_selection) : -1;
    if (row >= 0) {
        const QModelIndex index = m_listModel->index(row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clear();
    }
    m_restoring = false;
}

void SidebarView::updateRecordButton()
{
    // Runs on recordingChanged and on every elapsedChanged tick. While recording, the clock is
    // rewritten into the button text on every tick.
    if (m_recorder.recording()) {
        m_record->setText(strings::sidebar::stopWithClock(formatClock(m_recorder.elapsed())));
        symbols::setSymbol(m_record, QStringLiteral("stop.fill"), 13, symbols::Tone::White);
    } else {
        m_record->setText(strings::sidebar::startRecording);
        symbols::setSymbol(m_record, QStringLiteral("record.circle"), 13, symbols::Tone::White);
    }
}

void SidebarView::updateFolderPicker()
{
    // The picker is rebuilt from scratch each time. It is hidden when there are no folders, since
    // choosing between "all" and nothing would be pointless.
    const QStringList groups = m_model.groups();
    m_folders->setVisible(!groups.isEmpty());
    m_folders->clear();
    // Item 0 is "all recordings", with empty data to match an empty filter. Index 1 is the
    // separator, and folders follow with their names as data.
    m_folders->addItem(strings::sidebar::allRecordings, QString());
    m_folders->insertSeparator(1);
    for (const QString &g : groups) {
        m_folders->addItem(g, g);
        // The full name goes in the tool tip, because the popup elides long names in the middle.
        m_folders->setItemData(m_folders->count() - 1, Qt::convertFromPlainText(g), Qt::ToolTipRole);
    }
    const QIcon folder = symbols::icon(QStringLiteral("folder"), 14, secondary(palette()));
    for (int i = 0; i < m_folders->count(); ++i)
        if (i != 1)
            m_folders->setItemIcon(i, folder);
    const int at = m_folders->findData(m_model.groupFilter());
    // A filter that is not among the items falls back to item 0 on screen; the model's own filter
    // is left as it is.
    m_folders->setCurrentIndex(at >= 0 ? at : 0);
}

void SidebarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay follows the viewport only while it is shown. updateNoResults places it whenever
    // it appears.
    if (m_noResults->isVisible())
        m_noResults->setGeometry(m_list->viewport()->geometry());
}

void SidebarView::updateNoResults()
{
    const bool show = m_model.noResults();
    // The description is updated even while hidden, so it never shows a stale query when it
    // appears.
    m_noResultsText->setText(strings::sidebar::noResultsDescription(m_model.query()));
    m_noResults->setVisible(show);
    if (show) {
        // Viewport geometry is in the list's coordinates, which are the overlay's parent
        // coordinates. raise() keeps it above the viewport.
        m_noResults->setGeometry(m_list->viewport()->geometry());
        m_noResults->raise();
    }
}

} // namespace harklog
