#include "detail_view.h"
#include "detail_header.h"
#include "detail_model.h"
#include "detail_strings.h"
#include "detail_toolbar.h"
#include "flow_registry.h"
#include "memo_tab.h"
#include "page_flows.h"
#include "page_sheets.h"
#include "slides_tab.h"
#include "status_row.h"
#include "summary_tab.h"
#include "transcript_tab.h"

#include "library/library.h"
#include "pipeline/whisper_model.h"
#include "ui/components/player.h"
#include "ui/components/player_bar.h"
#include "ui/components/tab_strip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace harklog {

namespace {

constexpr int columnMaxWidth = 880;

// The scroll area's content: the page's column, at most 880 wide and centred.
// It asks for no more width than the column's least, so nothing on the page
// makes the window's detail column wider than it is.
class CentredColumn : public QWidget {
public:
    explicit CentredColumn(QWidget *column) : m_column(column)
    {
        column->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return m_column->sizeHint(); }
    QSize minimumSizeHint() const override { return m_column->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return columnHeight(columnWidth(width)); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

    bool event(QEvent *event) override
    {
        // The column's content changed what it needs.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }

private:
    int columnWidth(int width) const
    {
        return std::max(std::min(width, columnMaxWidth), m_column->minimumSizeHint().width());
    }

    int columnHeight(int width) const
    {
        const int h = m_column->heightForWidth(width);
        return std::max(h >= 0 ? h : m_column->sizeHint().height(), m_column->minimumSizeHint().height());
    }

    void place()
    {
        const int w = columnWidth(width());
        const int h = std::max(height(), columnHeight(w));
        m_column->setGeometry((width() - w) / 2, 0, w, h);
    }

    QWidget *m_column;
};

} // namespace

DetailView::DetailView(FlowRegistry &registry, Library &library, const QString &recordingId, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_library(library), m_model(registry.model(recordingId)),
      m_player(new Player(this))
{
    setObjectName(QStringLiteral("detailView"));
    m_model->pageOpened();
    buildPage();

    connect(m_model.get(), &DetailModel::tabChanged, this, [this] { showTab(m_model->tab()); });
    connect(m_model.get(), &DetailModel::slidesChanged, this, &DetailView::refreshTabs);
    connect(m_model.get(), &DetailModel::trashRequested, this, &DetailView::confirmTrash);
    connectPageSheets(this, m_model, m_toolbar, m_library);
    connect(m_tabs, &TabStrip::currentChanged, this, [this](int id) { m_model->setTab(id); });

    m_model->load();
    // A file that is not plainly part of the library is not opened at all.
    m_player->load(m_model->recording().audioFile(m_model->recording().audioName).value_or(QString()));

    // No control of the page takes the keyboard when it opens: the page
    // itself holds it, unless it is somewhere else (the list, whose arrow
    // keys choose recordings, keeps it).
    setFocusPolicy(Qt::ClickFocus);
    const auto takeIfFree = [this] {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    };
    takeIfFree();
    QTimer::singleShot(0, this, takeIfFree);
}

DetailView::~DetailView()
{
    // Commands a window's tool bar took are the window's to remove.
    if (m_toolbar && m_toolbar->parent() == this)
        delete m_toolbar.data();
    // Without leave() the page only lets go: saving here could reach an
    // owner that is being destroyed.
    m_player->stop();
    if (!m_left)
        m_model->pageClosed();
}

DetailToolbar *DetailView::toolbar() const
{
    return m_toolbar.data();
}

void DetailView::leave()
{
    if (m_left)
        return;
    m_left = true;
    m_player->stop();
    m_model->pageClosed();
    m_model->saveOnLeave();
}

bool DetailView::event(QEvent *event)
{
    // The window comes back to the front: `claude` or the local model server
    // may have come or gone meanwhile.
    if (event->type() == QEvent::WindowActivate) {
        if (PageFlows *flows = PageFlows::of(m_registry))
            flows->recheckAvailability();
    }
    return QWidget::event(event);
}

void DetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (PageFlows *flows = PageFlows::of(m_registry))
        flows->recheckAvailability();
}

void DetailView::buildPage()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll, 1);

    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("pageColumn"));
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(36, 26, 36, 40);
    column->setSpacing(20);

    // The recording's commands belong to the window's tool bar; until a
    // window takes them they wait, hidden, with the page.
    m_toolbar = new DetailToolbar(m_model, PageFlows::of(m_registry), this);
    m_toolbar->hide();
    m_header = new DetailHeader(*m_model, m_page);
    column->addWidget(m_header);

    m_status = new StatusRow(*m_model, m_page);
    column->addWidget(m_status);

    m_tabs = new TabStrip(m_page);
    m_tabs->setObjectName(QStringLiteral("tabStrip"));
    column->addWidget(m_tabs);

    m_bodies = new QVBoxLayout;
    m_bodies->setSpacing(0);
    column->addLayout(m_bodies);
    column->addStretch(1);
    m_scroll->setWidget(new CentredColumn(m_page));

    auto *bar = new PlayerBar(m_player, this);
    bar->setObjectName(QStringLiteral("playerBar"));
    outer->addWidget(bar);
}

void DetailView::refreshTabs()
{
    QList<TabItem> items;
    for (const PageTab &tab : m_model->tabItems())
        items.append({tab.id, tab.title});
    m_tabs->setItems(items);
    m_tabs->setCurrent(m_model->tab());
}

QWidget *DetailView::tabBody(int tab)
{
    if (QWidget *built = m_built.value(tab))
        return built;
    QWidget *body = nullptr;
    switch (tab) {
    case DetailModel::SlidesTab:
        body = new SlidesTab(*m_model, [this](double s) { playFrom(s); }, m_page);
        break;
    case DetailModel::MemoTab:
        body = new MemoTab(*m_model, m_page);
        break;
    case DetailModel::TranscriptTab:
        body = new TranscriptTabView(m_model, PageFlows::of(m_registry), WhisperModelDownloader::shared(),
                                     [this](double s) { playFrom(s); }, m_page);
        break;
    default:
        body = new SummaryTabView(m_model, PageFlows::of(m_registry), m_page);
        break;
    }
    m_built.insert(tab, body);
    m_bodies->addWidget(body);
    return body;
}

void DetailView::showTab(int tab)
{
    // Tabs are built when first shown; a page opens with one tab's work.
    const bool known = tab >= DetailModel::SummaryTab && tab <= DetailModel::SlidesTab;
    const int shown = known ? tab : int(DetailModel::SummaryTab);
    QWidget *current = tabBody(shown);
    for (QWidget *body : std::as_const(m_built))
        body->setVisible(body == current);
    if (m_tabs->current() != tab)
        m_tabs->setCurrent(tab);
}

void DetailView::playFrom(double seconds)
{
    m_player->seek(seconds, true);
}

void DetailView::confirmTrash()
{
    if (m_trashDialog)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), m_model->trashQuestion(), QMessageBox::Cancel,
                                window());
    box->setObjectName(QStringLiteral("trashDialog"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(strings::detail::trashMessage);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *trash = box->addButton(strings::detail::trashButton, QMessageBox::DestructiveRole);
    trash->setObjectName(QStringLiteral("trashConfirm"));
    trash->setAutoDefault(false);
    // Return never throws a recording away.
    box->setDefaultButton(QMessageBox::Cancel);
    QPointer<DetailView> self(this);
    connect(box, &QMessageBox::buttonClicked, this, [self, trash](QAbstractButton *clicked) {
        if (!self || clicked != trash)
            return;
        self->m_player->stop();
        if (const Result<void> trashed = self->m_model->moveToTrash(); !trashed)
            self->m_model->setStatus(trashed.error().message);
    });
    m_trashDialog = box;
    box->open();
}

} // namespace harklog
