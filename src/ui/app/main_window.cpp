/*
 * Builds the main window: banners above and below a splitter that holds the sidebar and a detail
 * column, a fixed page toolbar, and a drop overlay. The controller drives it: its signals feed
 * updateBanners, showDetail, showSheet and openImporter, each of which rereads the controller's
 * state rather than trusting the signal's arguments. The sidebar's signals go back to the
 * controller. An event filter on the whole application catches file drags anywhere in the window
 * and the window's first expose. Closing is turned into closeRequested unless the owner has
 * allowed it.
 */
#include "main_window.h"
#include "app_strings.h"
#include "banner.h"
#include "sound_settings.h"

#include "common/format.h"
#include "library/library.h"
#include "ui/components/button_styles.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_view.h"
#include "ui/library/sidebar_view.h"
#include "ui/recorder/recording_panel.h"
#include "ui/sheets/connect_sheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace harklog {

namespace {

// The drop target's outline and label; it lets every click through.
class DropOverlay : public QWidget {
public:
    // The stretches on both axes centre the icon and label in whatever rectangle placeOverlays
    // gives the overlay.
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *column = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *icon = new QLabel(this);
        symbols::setSymbol(icon, QStringLiteral("arrow.down.doc"), 20);
        row->addWidget(icon);
        auto *text = new QLabel(strings::app::dropOverlay, this);
        text->setFont(style::font(style::TextStyle::Title3));
        row->addWidget(text);
        row->addStretch(1);
        column->addStretch(1);
        column->addLayout(row);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Both colours come from the palette's text colour, so the outline follows a light or dark
        // look: a faint 0.04 fill under a 0.35 outline.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.35);
        QPainterPath path;
        // Inset by one pixel because half of the two-pixel pen falls outside the path and would
        // otherwise be clipped at the widget's edges.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        p.fillPath(path, fill);
        p.setPen(QPen(line, 2));
        p.drawPath(path);
    }
};

// "録音を選んでください" or the welcome screen.
QWidget *placeholder(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("placeholder"));
    auto *column = new QVBoxLayout(w);
    column->setSpacing(10);
    // The stretches before and after the content centre it vertically in the detail column.
    column->addStretch(1);
    auto *icon = new QLabel(w);
    symbols::setSymbol(icon, QStringLiteral("waveform"), 40, symbols::Tone::Secondary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title = new QLabel(strings::app::chooseRecording, w);
    QFont titleFont = style::font(style::TextStyle::Title2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *hint = new QLabel(strings::app::chooseRecordingHint, w);
    hint->setAlignment(Qt::AlignCenter);
    style::setSecondary(hint);
    column->addWidget(hint);
    column->addStretch(1);
    return w;
}

QWidget *welcome(RootController &controller, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("welcome"));
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);
    column->addStretch(1);
    auto *icon = new QLabel(w);
    symbols::setSymbol(icon, QStringLiteral("waveform"), 44, symbols::Tone::Secondary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title = new QLabel(strings::app::welcomeTitle, w);
    title->setFont(style::font(22, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new QLabel(strings::app::welcomeText, w);
    text->setAlignment(Qt::AlignCenter);
    style::setSecondary(text);
    column->addWidget(text);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    auto *record = new QPushButton(strings::app::startRecording, w);
    record->setObjectName(QStringLiteral("welcomeRecordButton"));
    record->setFont(style::font(14, QFont::DemiBold));
    symbols::setSymbol(record, QStringLiteral("record.circle"), 14, symbols::Tone::White);
    RecordButtonStyle::apply(record, true);
    // Both buttons only ask the controller; what they lead to (the recording panel, the importer)
    // arrives through its signals.
    QObject::connect(record, &QPushButton::clicked, &controller, &RootController::startRecording);
    row->addWidget(record);
    auto *import = new QPushButton(strings::app::importFile, w);
    import->setObjectName(QStringLiteral("welcomeImportButton"));
    symbols::setSymbol(import, QStringLiteral("plus"), 14);
    import->setMinimumHeight(record->sizeHint().height());
    QObject::connect(import, &QPushButton::clicked, &controller, &RootController::requestImport);
    row->addWidget(import);
    row->addStretch(1);
    column->addLayout(row);
    auto *hint = new QLabel(strings::app::dropHint, w);
    hint->setFont(style::font(style::TextStyle::Caption));
    hint->setAlignment(Qt::AlignCenter);
    style::setSecondary(hint);
    column->addWidget(hint);
    column->addStretch(1);
    return w;
}

// Until the recording page is part of the program: the title and the length.
QWidget *simplePage(RootController &, const Recording &recording, QWidget *parent)
{
    // The controller is unused here; the parameter is there because this is the default
    // PageFactory.
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("recordingPage"));
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(w);
    title->setObjectName(QStringLiteral("pageTitle"));
    // Plain text, so a title that looks like markup is shown as typed.
    title->setTextFormat(Qt::PlainText);
    title->setText(recording.title);
    title->setFont(style::font(style::TextStyle::Title));
    title->setWordWrap(true);
    column->addWidget(title);
    auto *length = new QLabel(formatDurationJapanese(recording.duration), w);
    style::setSecondary(length);
    column->addWidget(length);
    column->addStretch(1);
    return w;
}

QStringList localFiles(const QMimeData *mime)
{
    // A null mime gives an empty list. Links that are not local files are skipped: a file URL
    // dropped with a web link yields one path.
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

MainWindow::MainWindow(RootController &controller, QWidget *parent)
    : QMainWindow(parent), m_controller(controller), m_pageFactory(simplePage)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(strings::app::programName);
    setMinimumSize(900, 600);
    resize(1180, 780);
    setAcceptDrops(true);

    // The default maker only knows the Connect sheet; for any other it returns null, which
    // showSheet reports to the controller as closed.
    m_sheetFactory = [](RootController &, RootController::Sheet sheet, QWidget *parent) -> QDialog * {
        if (sheet == RootController::Sheet::Connect)
            return new ConnectSheet(parent);
        return nullptr;
    };

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Banners take their own place above and below the columns and push
    // them aside: nothing under a banner is out of reach.
    m_banners = new QWidget(central);
    m_banners->setObjectName(QStringLiteral("banners"));
    auto *bannerColumn = new QVBoxLayout(m_banners);
    bannerColumn->setContentsMargins(12, 10, 12, 2);
    bannerColumn->setSpacing(8);
    m_recorderBanner = new Banner(Banner::Tone::Warning, QStringLiteral("recorderBanner"), m_banners);
    bannerColumn->addWidget(m_recorderBanner);
    m_silentBanner = new Banner(Banner::Tone::Warning, QStringLiteral("silentBanner"), m_banners);
    // The silent banner's text is set once here; updateBanners only shows or hides it.
    m_silentBanner->setMessage(strings::app::systemSilent);
    QPushButton *openSettings = m_silentBanner->addButton(strings::app::openSettings, QStringLiteral("openSoundSettings"));
    connect(openSettings, &QPushButton::clicked, this, [this] { openSoundSettingsFrom(this); });
    QPushButton *closeSilent = m_silentBanner->addButton(strings::app::close, QStringLiteral("closeSilentBanner"));
    connect(closeSilent, &QPushButton::clicked, &m_controller, &RootController::dismissSilentBanner);
    bannerColumn->addWidget(m_silentBanner);
    m_noticeBanner = new Banner(Banner::Tone::Warning, QStringLiteral("noticeBanner"), m_banners);
    QPushButton *closeNotice = m_noticeBanner->addButton(strings::app::close, QStringLiteral("closeNotice"));
    connect(closeNotice, &QPushButton::clicked, &m_controller, &RootController::dismissNotice);
    bannerColumn->addWidget(m_noticeBanner);
    layout->addWidget(m_banners);

    auto *split = new QSplitter(Qt::Horizontal, central);
    // Neither column can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(controller.sidebar(), controller.recorder(), split);
    m_detailHost = new QWidget(split);
    m_detailHost->setObjectName(QStringLiteral("detailColumn"));
    m_detailLayout = new QVBoxLayout(m_detailHost);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(m_sidebar);
    split->addWidget(m_detailHost);
    // On a resize the sidebar keeps its width and the detail column takes the rest; the starting
    // sizes add up to the starting width of 1180.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({290, 890});
    layout->addWidget(split, 1);

    auto *foot = new QWidget(central);
    auto *footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(12, 2, 12, 10);
    m_libraryBanner = new Banner(Banner::Tone::Error, QStringLiteral("libraryBanner"), foot);
    footColumn->addWidget(m_libraryBanner);
    layout->addWidget(foot);
    // Kept so updateBanners can hide the whole foot, its margins too, while the library has
    // nothing to say.
    m_libraryFoot = foot;
    setCentralWidget(central);

    // Always there, so that the window's content does not move when a page
    // comes or goes; its commands stay in reach however far the page scrolls.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("pageToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // Hidden so the toolbar cannot be switched off from the window's context menu.
    m_toolBar->toggleViewAction()->setVisible(false);
    m_toolBar->setContentsMargins(8, 2, 12, 2);
    auto *lead = new QWidget(m_toolBar);
    lead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    {
        // As tall as a page's commands (a symbol beside a text) before any
        // page is there: the first page to come moves nothing either.
        QToolButton probe;
        probe.setAutoRaise(true);
        probe.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        probe.setText(strings::app::ask);
        symbols::setSymbol(&probe, QStringLiteral("ellipsis.circle"), 16);
        // The probe lives only in this block; it exists for its size hint.
        lead->setMinimumHeight(probe.sizeHint().height());
    }
    m_toolBar->addWidget(lead);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // Not in any layout: placeOverlays sizes it by hand, over the central widget.
    m_dropOverlay = new DropOverlay(central);
    m_dropOverlay->hide();

    MeetingRecorder &recorder = m_controller.recorder();
    // All four sources go to one slot, which rereads every banner's state, so the order of the
    // signals does not matter.
    connect(&recorder, &MeetingRecorder::messageChanged, this, &MainWindow::updateBanners);
    connect(&recorder, &MeetingRecorder::systemSilentChanged, this, &MainWindow::updateBanners);
    connect(&m_controller, &RootController::noticeChanged, this, &MainWindow::updateBanners);
    connect(&m_controller.library(), &Library::messageChanged, this, &MainWindow::updateBanners);
    connect(&m_controller, &RootController::detailChanged, this, &MainWindow::showDetail);
    connect(&m_controller, &RootController::sheetChanged, this, &MainWindow::showSheet);
    connect(&m_controller, &RootController::importRequested, this, &MainWindow::openImporter);
    // Selection flows both ways: the controller's choice is shown in the sidebar, and a choice
    // made there goes to the controller.
    connect(&m_controller, &RootController::selectionChanged, this,
            [this] { m_sidebar->setSelection(m_controller.selection()); });
    connect(m_sidebar, &SidebarView::recordingSelected, this,
            [this](const QString &id) { m_controller.setSelection(id); });
    connect(m_sidebar, &SidebarView::recordClicked, &m_controller, &RootController::toggleRecording);
    connect(m_sidebar, &SidebarView::importClicked, &m_controller, &RootController::requestImport);

    // Files dropped anywhere on the window import, also over the search field
    // or a text editor, which would otherwise take the drop as text.
    qApp->installEventFilter(this);

    // The window starts out showing the controller's present state instead of waiting for its
    // first signal.
    showDetail();
    updateBanners();
}

MainWindow::~MainWindow()
{
    // The page's commands are deleted through their action while the toolbar still exists; the
    // QPointer is null when no page had commands, and deleting null does nothing.
    delete m_pageCommands.data();
    // The filter sits on the application object, which outlives this window, so it is taken off
    // before the window goes.
    qApp->removeEventFilter(this);
    // The controller outlives the window: nothing it says reaches a window half gone.
    disconnect(&m_controller, nullptr, this, nullptr);
    disconnect(&m_controller.recorder(), nullptr, this, nullptr);
    disconnect(&m_controller.library(), nullptr, this, nullptr);
}

void MainWindow::setPageFactory(PageFactory factory)
{
    // A null factory brings back simplePage; an open page is rebuilt at once so it comes from the
    // maker now in use.
    m_pageFactory = factory ? std::move(factory) : PageFactory(simplePage);
    if (m_controller.detail() == RootController::Detail::Page)
        showDetail(); // the page again, from the new maker
}

void MainWindow::showDetail()
{
    // Choosing a recording in the list (by keys too) leaves the keyboard
    // there; only focus that was in the old page moves, to the new page
    // itself, so that no field of it starts taking keys.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Decided before the old page is taken apart, since hiding it moves the focus.
    const bool focusInDetail = focus && m_detail && (focus == m_detail || m_detail->isAncestorOf(focus));
    if (m_detail) {
        QWidget *old = m_detail;
        // Cleared first, so a showDetail called again while the old page leaves starts from an
        // empty column, and the check below can see whether it already placed a page.
        m_detail = nullptr;
        // The page's commands leave the toolbar before the page itself goes.
        showPageCommands(nullptr);
        m_detailLayout->removeWidget(old);
        // Hiding the page would pass its focus on along the tab chain, to the
        // search field with its text selected, where keys meant for the page
        // would replace the search.
        if (focusInDetail && focus)
            focus->clearFocus();
        old->hide();
        // A page saves an edited title and stops playing before it goes.
        if (auto *page = qobject_cast<DetailView *>(old))
            page->leave();
        old->deleteLater();
        if (m_detail)
            return; // the save changed the library, and the column was decided again meanwhile
    }
    QWidget *next = nullptr;
    switch (m_controller.detail()) {
    case RootController::Detail::Panel:
        // The panel's stop button goes straight to the controller.
        next = new RecordingPanel(m_controller.recorder(), [this] { m_controller.stopRecording(); }, m_detailHost);
        break;
    case RootController::Detail::Page:
        // The Page case dereferences detailRecording(), so the controller must have a recording
        // whenever it reports Detail::Page.
        next = m_pageFactory(m_controller, *m_controller.detailRecording(), m_detailHost);
        break;
    case RootController::Detail::Placeholder: next = placeholder(m_detailHost); break;
    case RootController::Detail::Welcome: next = welcome(m_controller, m_detailHost); break;
    // An empty widget holds the column while the library is still being read.
    case RootController::Detail::Reading: next = new QWidget(m_detailHost); break;
    }
    m_detail = next;
    m_detailLayout->addWidget(m_detail);
    showPageCommands(m_detail);
    // Focus that was in the old page goes to the new page only if it takes focus at all; otherwise
    // focus that moved away during the swap, for example off the sidebar list, is put back where
    // it was.
    if (focusInDetail) {
        if (m_detail->focusPolicy() != Qt::NoFocus)
            m_detail->setFocus(Qt::OtherFocusReason);
    } else if (focus && focus != QApplication::focusWidget()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    // The overlay's place is recomputed and, during a drag, it is raised again above the new page.
    placeOverlays();
}

void MainWindow::showPageCommands(QWidget *page)
{
    // The last page's commands go (deleting their action deletes them).
    delete m_pageCommands.data();
    // Only a DetailView with a toolbar brings commands; the panel, placeholder, welcome and simple
    // pages leave just the spacer.
    auto *detail = qobject_cast<DetailView *>(page);
    if (!detail || !detail->toolbar())
        return;
    // The toolbar wraps the page's toolbar in an action; that action is what m_pageCommands
    // tracks.
    QAction *commands = m_toolBar->addWidget(detail->toolbar());
    commands->setObjectName(QStringLiteral("pageCommands"));
    commands->setVisible(true);
    // A page deleted by someone else takes its commands along.
    connect(detail, &QObject::destroyed, commands, [commands] { delete commands; });
    m_pageCommands = commands;
}

void MainWindow::showSheet()
{
    const RootController::Sheet sheet = m_controller.sheet();
    // A sheet that has closed may wait a moment to be deleted: it no longer counts.
    const bool open = m_sheet && m_sheet->isVisible();
    if (sheet == RootController::Sheet::None) {
        if (open)
            m_sheet->close();
        return;
    }
    if (open)
        return;
    // Before the window manager has placed the window, a sheet would be
    // centred over where the window is not: it opens once the window shows.
    if (isVisible() && windowHandle() && !windowHandle()->isExposed()) {
        m_sheetAwaitsWindow = true;
        return;
    }
    QDialog *dialog = m_sheetFactory ? m_sheetFactory(m_controller, sheet, this) : nullptr;
    if (!dialog) {
        m_controller.sheetClosed(); // not part of this build: nothing stays "open"
        return;
    }
    // The dialog deletes itself once closed, which nulls the m_sheet QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Accepted or rejected, finished tells the controller, so its sheet state does not stay open
    // after the dialog is gone.
    connect(dialog, &QDialog::finished, &m_controller, &RootController::sheetClosed);
    m_sheet = dialog;
    dialog->open();
}

void MainWindow::openImporter()
{
    auto *dialog = new QFileDialog(this, strings::app::importDialogTitle);
    dialog->setObjectName(QStringLiteral("importDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Several existing files can be chosen; filesSelected hands the whole list to importFiles.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Audio files only; a video dropped on the window still imports its sound.
    dialog->setNameFilter(strings::app::importDialogFilter
                          + QStringLiteral(" (*.m4a *.mp3 *.wav *.aac *.flac *.ogg *.oga *.opus *.caf *.aif *.aiff "
                                           "*.wma)"));
    connect(dialog, &QFileDialog::filesSelected, &m_controller, &RootController::importFiles);
    // open() returns at once; the dialog deletes itself when closed, so nothing here keeps it.
    dialog->open();
}

void MainWindow::updateBanners()
{
    m_recorderBanner->setMessage(m_controller.recorder().message());
    // Its text is fixed, so only its visibility follows the recorder.
    m_silentBanner->setVisible(m_controller.recorder().systemSilent());
    m_noticeBanner->setMessage(m_controller.notice());
    // isHidden rather than isVisible: isVisible is false for every child while the window itself
    // is not shown, as during the constructor's call, and the column would never appear.
    m_banners->setVisible(!m_recorderBanner->isHidden() || !m_silentBanner->isHidden()
                          || !m_noticeBanner->isHidden());
    m_libraryBanner->setMessage(m_controller.library().message());
    // The foot follows its single banner the same way.
    m_libraryFoot->setVisible(!m_libraryBanner->isHidden());
}

void MainWindow::placeOverlays()
{
    if (QWidget *central = centralWidget())
        m_dropOverlay->setGeometry(central->rect().adjusted(12, 12, -12, -12));
    if (m_dropping)
        m_dropOverlay->raise();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeOverlays();
}

void MainWindow::setDropping(bool dropping)
{
    // DragMove calls this for every move; an unchanged state does nothing.
    if (dropping == m_dropping)
        return;
    m_dropping = dropping;
    m_dropOverlay->setVisible(dropping);
    if (dropping) {
        placeOverlays();
        m_dropOverlay->raise();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The application-wide filter sees the window's QWindow events too; the sheet is opened queued
    // so the expose finishes first.
    if (type == QEvent::Expose && m_sheetAwaitsWindow && watched == windowHandle() && windowHandle()->isExposed()) {
        m_sheetAwaitsWindow = false;
        QMetaObject::invokeMethod(this, &MainWindow::showSheet, Qt::QueuedConnection);
    }
    // Anything but a drag passes through untouched.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only widgets of this window: other windows, such as the settings window or the import
    // dialog, keep their own drops.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // A drag without URLs, such as plain text, goes on to the widget under it as usual.
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return QMainWindow::eventFilter(watched, event);
        setDropping(true);
        drag->acceptProposedAction();
        // Taking the event here keeps a search field or text editor from taking the files as text.
        return true;
    }
    case QEvent::DragLeave:
        setDropping(false);
        // Leaving hides the overlay but the widget still gets the event.
        return QMainWindow::eventFilter(watched, event);
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return QMainWindow::eventFilter(watched, event);
        setDropping(false);
        drop->acceptProposedAction();
        // Only local paths reach the controller; a drop of web links alone gives it an empty list.
        m_controller.importDropped(localFiles(drop->mimeData()));
        return true;
    }
    default: return QMainWindow::eventFilter(watched, event);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // m_closingAllowed is set when the program quits, so that close goes through.
    if (m_closingAllowed) {
        event->accept();
        return;
    }
    // Closing the window is quitting: the owner runs the quit guard.
    event->ignore();
    emit closeRequested();
}

} // namespace harklog
