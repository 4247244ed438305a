#include "main_window.h"
#include "app_strings.h"

#include "common/format.h"
#include "library/library.h"
#include "platform/desktop/desktop.h"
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
#include <QVBoxLayout>

namespace harklog {

namespace {

// A rounded, tinted strip behind a banner's text.
class Tinted : public QWidget {
public:
    Tinted(QColor fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // Over the window colour first, so that the tint reads on top of the list.
        p.fillPath(path, palette().color(QPalette::Window));
        p.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

QColor orangeTint()
{
    QColor c(255, 149, 0);
    c.setAlphaF(0.18);
    return c;
}

QColor redTint()
{
    QColor c(255, 59, 48);
    c.setAlphaF(0.15);
    return c;
}

QLabel *wrappingText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The drop target's outline and label; it lets every click through.
class DropOverlay : public QWidget {
public:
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
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.35);
        QPainterPath path;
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
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("recordingPage"));
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(w);
    title->setObjectName(QStringLiteral("pageTitle"));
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

    m_sheetFactory = [](RootController &, RootController::Sheet sheet, QWidget *parent) -> QDialog * {
        if (sheet == RootController::Sheet::Connect)
            return new ConnectSheet(parent);
        return nullptr;
    };

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, central);
    split->setChildrenCollapsible(false);
    m_sidebar = new SidebarView(controller.sidebar(), controller.recorder(), split);
    m_detailHost = new QWidget(split);
    m_detailHost->setObjectName(QStringLiteral("detailColumn"));
    m_detailLayout = new QVBoxLayout(m_detailHost);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(m_sidebar);
    split->addWidget(m_detailHost);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({290, 890});
    layout->addWidget(split);
    setCentralWidget(central);

    // Always there, so that the window's content does not move when a page
    // comes or goes; its commands stay in reach however far the page scrolls.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("pageToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->toggleViewAction()->setVisible(false);
    m_toolBar->setContentsMargins(8, 2, 12, 2);
    auto *lead = new QWidget(m_toolBar);
    lead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(lead);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // Banners over the window's top and bottom edges.
    m_banners = new QWidget(central);
    m_banners->setObjectName(QStringLiteral("banners"));
    auto *bannerColumn = new QVBoxLayout(m_banners);
    bannerColumn->setContentsMargins(16, 12, 16, 0);
    bannerColumn->setSpacing(8);
    auto *recorderBanner = new Tinted(orangeTint(), m_banners);
    recorderBanner->setObjectName(QStringLiteral("recorderBanner"));
    auto *recorderRow = new QHBoxLayout(recorderBanner);
    recorderRow->setContentsMargins(10, 10, 10, 10);
    m_recorderMessage = wrappingText(recorderBanner);
    recorderRow->addWidget(m_recorderMessage);
    bannerColumn->addWidget(recorderBanner);

    m_silentBanner = new Tinted(orangeTint(), m_banners);
    m_silentBanner->setObjectName(QStringLiteral("silentBanner"));
    auto *silentRow = new QHBoxLayout(m_silentBanner);
    silentRow->setContentsMargins(10, 10, 10, 10);
    silentRow->setSpacing(12);
    QLabel *silentText = wrappingText(m_silentBanner);
    silentText->setText(strings::app::systemSilent);
    silentRow->addWidget(silentText, 1);
    auto *openSettings = new QPushButton(strings::app::openSettings, m_silentBanner);
    openSettings->setAutoDefault(false);
    connect(openSettings, &QPushButton::clicked, this, [] { desktop::openScreenRecordingPrivacySettings(); });
    silentRow->addWidget(openSettings);
    auto *closeSilent = new QPushButton(strings::app::close, m_silentBanner);
    closeSilent->setObjectName(QStringLiteral("closeSilentBanner"));
    closeSilent->setAutoDefault(false);
    connect(closeSilent, &QPushButton::clicked, &m_controller, &RootController::dismissSilentBanner);
    silentRow->addWidget(closeSilent);
    bannerColumn->addWidget(m_silentBanner);

    m_noticeBanner = new Tinted(orangeTint(), m_banners);
    m_noticeBanner->setObjectName(QStringLiteral("noticeBanner"));
    auto *noticeRow = new QHBoxLayout(m_noticeBanner);
    noticeRow->setContentsMargins(10, 10, 10, 10);
    noticeRow->setSpacing(12);
    m_notice = wrappingText(m_noticeBanner);
    noticeRow->addWidget(m_notice, 1);
    auto *closeNotice = new QPushButton(strings::app::close, m_noticeBanner);
    closeNotice->setObjectName(QStringLiteral("closeNotice"));
    closeNotice->setAutoDefault(false);
    connect(closeNotice, &QPushButton::clicked, &m_controller, &RootController::dismissNotice);
    noticeRow->addWidget(closeNotice);
    bannerColumn->addWidget(m_noticeBanner);

    auto *libraryBanner = new Tinted(redTint(), central);
    libraryBanner->setObjectName(QStringLiteral("libraryBanner"));
    auto *libraryRow = new QHBoxLayout(libraryBanner);
    libraryRow->setContentsMargins(10, 10, 10, 10);
    m_libraryBanner = wrappingText(libraryBanner);
    libraryRow->addWidget(m_libraryBanner);

    m_dropOverlay = new DropOverlay(central);
    m_dropOverlay->hide();

    MeetingRecorder &recorder = m_controller.recorder();
    connect(&recorder, &MeetingRecorder::messageChanged, this, &MainWindow::updateBanners);
    connect(&recorder, &MeetingRecorder::systemSilentChanged, this, &MainWindow::updateBanners);
    connect(&m_controller, &RootController::noticeChanged, this, &MainWindow::updateBanners);
    connect(&m_controller.library(), &Library::messageChanged, this, &MainWindow::updateBanners);
    connect(&m_controller, &RootController::detailChanged, this, &MainWindow::showDetail);
    connect(&m_controller, &RootController::sheetChanged, this, &MainWindow::showSheet);
    connect(&m_controller, &RootController::importRequested, this, &MainWindow::openImporter);
    connect(&m_controller, &RootController::selectionChanged, this,
            [this] { m_sidebar->setSelection(m_controller.selection()); });
    connect(m_sidebar, &SidebarView::recordingSelected, this,
            [this](const QString &id) { m_controller.setSelection(id); });
    connect(m_sidebar, &SidebarView::recordClicked, &m_controller, &RootController::toggleRecording);
    connect(m_sidebar, &SidebarView::importClicked, &m_controller, &RootController::requestImport);

    // Files dropped anywhere on the window import, also over the search field
    // or a text editor, which would otherwise take the drop as text.
    qApp->installEventFilter(this);

    showDetail();
    updateBanners();
}

MainWindow::~MainWindow()
{
    delete m_pageCommands.data();
    qApp->removeEventFilter(this);
    // The controller outlives the window: nothing it says reaches a window half gone.
    disconnect(&m_controller, nullptr, this, nullptr);
    disconnect(&m_controller.recorder(), nullptr, this, nullptr);
    disconnect(&m_controller.library(), nullptr, this, nullptr);
}

void MainWindow::setPageFactory(PageFactory factory)
{
    m_pageFactory = factory ? std::move(factory) : PageFactory(simplePage);
    if (m_controller.detail() == RootController::Detail::Page)
        showDetail(); // the page again, from the new maker
}

void MainWindow::showDetail()
{
    if (m_detail) {
        QWidget *old = m_detail;
        m_detail = nullptr;
        showPageCommands(nullptr);
        m_detailLayout->removeWidget(old);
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
        next = new RecordingPanel(m_controller.recorder(), [this] { m_controller.stopRecording(); }, m_detailHost);
        break;
    case RootController::Detail::Page:
        next = m_pageFactory(m_controller, *m_controller.detailRecording(), m_detailHost);
        break;
    case RootController::Detail::Placeholder: next = placeholder(m_detailHost); break;
    case RootController::Detail::Welcome: next = welcome(m_controller, m_detailHost); break;
    }
    m_detail = next;
    m_detailLayout->addWidget(m_detail);
    showPageCommands(m_detail);
    placeOverlays();
}

void MainWindow::showPageCommands(QWidget *page)
{
    // The last page's commands go (deleting their action deletes them).
    delete m_pageCommands.data();
    auto *detail = qobject_cast<DetailView *>(page);
    if (!detail || !detail->toolbar())
        return;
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
    QDialog *dialog = m_sheetFactory ? m_sheetFactory(m_controller, sheet, this) : nullptr;
    if (!dialog) {
        m_controller.sheetClosed(); // not part of this build: nothing stays "open"
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, &m_controller, &RootController::sheetClosed);
    m_sheet = dialog;
    dialog->open();
}

void MainWindow::openImporter()
{
    auto *dialog = new QFileDialog(this, strings::app::importDialogTitle);
    dialog->setObjectName(QStringLiteral("importDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(strings::app::importDialogFilter
                          + QStringLiteral(" (*.m4a *.mp3 *.wav *.aac *.flac *.ogg *.oga *.opus *.caf *.aif *.aiff "
                                           "*.wma *.mp4 *.m4v *.mov *.mkv *.webm *.avi)"));
    connect(dialog, &QFileDialog::filesSelected, &m_controller, &RootController::importFiles);
    dialog->open();
}

void MainWindow::updateBanners()
{
    const QString &message = m_controller.recorder().message();
    m_recorderMessage->setText(message);
    m_recorderMessage->parentWidget()->setVisible(!message.isEmpty());
    m_silentBanner->setVisible(m_controller.recorder().systemSilent());
    m_notice->setText(m_controller.notice());
    m_noticeBanner->setVisible(!m_controller.notice().isEmpty());
    const QString &libraryMessage = m_controller.library().message();
    m_libraryBanner->setText(libraryMessage);
    m_libraryBanner->parentWidget()->setVisible(!libraryMessage.isEmpty());
    placeOverlays();
}

void MainWindow::placeOverlays()
{
    QWidget *central = centralWidget();
    if (!central)
        return;
    const QRect area = central->rect();
    const bool anyBanner = !m_recorderMessage->text().isEmpty() || m_silentBanner->isVisibleTo(m_banners)
                           || m_noticeBanner->isVisibleTo(m_banners);
    m_banners->setVisible(anyBanner);
    if (anyBanner) {
        const int width = std::min(area.width() - 32, 760);
        const int height = m_banners->layout()->heightForWidth(width + 32);
        m_banners->setGeometry((area.width() - width - 32) / 2, 0, width + 32,
                               height > 0 ? height : m_banners->sizeHint().height());
        m_banners->raise();
    }
    QWidget *libraryBanner = m_libraryBanner->parentWidget();
    if (libraryBanner->isVisibleTo(central)) {
        const int width = std::min(area.width() - 32, 760);
        const int height = libraryBanner->heightForWidth(width) > 0 ? libraryBanner->heightForWidth(width)
                                                                      : libraryBanner->sizeHint().height();
        libraryBanner->setGeometry((area.width() - width) / 2, area.height() - height - 16, width, height);
        libraryBanner->raise();
    }
    m_dropOverlay->setGeometry(area.adjusted(12, 12, -12, -12));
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
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return QMainWindow::eventFilter(watched, event);
        setDropping(true);
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        setDropping(false);
        return QMainWindow::eventFilter(watched, event);
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return QMainWindow::eventFilter(watched, event);
        setDropping(false);
        drop->acceptProposedAction();
        m_controller.importDropped(localFiles(drop->mimeData()));
        return true;
    }
    default: return QMainWindow::eventFilter(watched, event);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window is quitting: the owner runs the quit guard.
    event->ignore();
    emit closeRequested();
}

} // namespace harklog
