#include "application.h"
#include "activation_tokens.h"
#include "app_events.h"
#include "app_strings.h"
#include "main_window.h"
#include "quit_guard.h"
#include "root_controller.h"
#include "sound_settings.h"

#include "capture/capture_filing.h"
#include "capture/meeting_recorder.h"
#include "library/library.h"
#include "platform/desktop/window_activation.h"
#include "platform/session/logout_inhibitor.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/page_flows.h"
#include "pipeline/whisper_model.h"
#include "platform/whisper/whisper_api.h"
#include "ui/components/symbols.h"
#include "ui/sheets/ask_model.h"
#include "ui/sheets/ask_sheet.h"
#include "ui/sheets/connect_sheet.h"
#include "ui/sheets/setup_model.h"
#include "ui/sheets/setup_sheet.h"
#include "ui/components/text_styles.h"
#include "ui/library/sidebar_view.h"
#include "ui/settings/settings_view.h"

#include <QAction>
#include <QDBusConnection>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QFontMetrics>
#include <QThread>
#include <QTimer>

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace harklog {

std::unique_ptr<Library> Application::loadLibrary(const std::function<void()> &meanwhile)
{
    // A thread of its own: the read waits on the library's readers, which
    // must not hold a thread of the global pool.
    static QThreadPool reader;
    auto library = std::make_unique<Library>(Library::Unread{});
    auto *watcher = new QFutureWatcher<QList<Recording>>(library.get());
    QObject::connect(watcher, &QFutureWatcherBase::finished, library.get(), [library = library.get(), watcher] {
        library->adopt(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&reader, &Library::read));
    if (meanwhile)
        meanwhile();
    return library;
}

void Application::preloadLook()
{
    // Font files and the icon theme are read on first use; reading them here
    // lets it happen while the recordings are read.
    const QString sample = QStringLiteral("録音を始める 今日 0:00 ABC");
    for (const style::TextStyle textStyle : {style::TextStyle::Body, style::TextStyle::Headline,
                                             style::TextStyle::Caption, style::TextStyle::Title}) {
        (void)QFontMetrics(style::font(textStyle)).horizontalAdvance(sample);
    }
    (void)QFontMetrics(style::font(13, QFont::DemiBold, style::Digits::Monospaced)).horizontalAdvance(sample);
    for (const char *symbol : {"record.circle", "person.2.wave.2", "waveform", "plus", "folder"})
        (void)symbols::pixmap(QString::fromLatin1(symbol), 16, Qt::black);
}

Application::Application(const QStringList &arguments, std::unique_ptr<Library> library, QObject *parent)
    : QObject(parent), m_arguments(arguments), m_library(library ? std::move(library) : std::make_unique<Library>())
{
    // Filing a capture reads the slides' text and the calendar's matching event.
    m_library->setFilingHooks(captureFilingHooks());
    m_controller = new RootController(*m_library, RootController::Environment::system(arguments), this);
    // Flows of a recording's page outlive the page: the registry lives with the program.
    m_flows = new FlowRegistry(*m_library, this);
    // The page's flows (transcription, summaries, tagging, sending) and the
    // automatic transcription of a recording opened without a transcript.
    new PageFlows(*m_flows);
    m_window = new MainWindow(*m_controller);
    m_window->setPageFactory([this](RootController &, const Recording &recording, QWidget *parent) -> QWidget * {
        auto *page = new DetailView(*m_flows, *m_library, recording.id, parent);
        // The page's ask button asks the same way as the menu's command.
        connect(page->toolbar(), &DetailToolbar::askRequested, &AppEvents::instance(), &AppEvents::showAsk);
        return page;
    });
    m_settingsFactory = [] { return static_cast<QWidget *>(SettingsWindow::create()); };
    m_window->setSheetFactory([](RootController &root, RootController::Sheet sheet, QWidget *parent) -> QDialog * {
        switch (sheet) {
        case RootController::Sheet::Connect: return new ConnectSheet(parent);
        case RootController::Sheet::Ask: return new AskSheet(new AskModel, parent);
        case RootController::Sheet::Setup: {
            QPointer<RootController> controller(&root);
            // The sheet's "設定を開く" says over the sheet when there is nothing to open.
            auto sheet = std::make_shared<QPointer<QWidget>>();
            SetupModel::Probes probes = SetupModel::defaultProbes();
            probes.openSoundSettings = [sheet] { openSoundSettingsFrom(*sheet); };
            auto *model = new SetupModel(
                [controller] {
                    if (controller)
                        controller->finishSetup();
                },
                WhisperModelDownloader::shared(), whisper::available(), nullptr, std::move(probes));
            auto *dialog = new SetupSheet(model, parent);
            *sheet = dialog;
            return dialog;
        }
        case RootController::Sheet::None: break;
        }
        return nullptr;
    });
    m_inhibitor = new LogoutInhibitor(this);
    buildMenus();

    connect(&m_controller->recorder(), &MeetingRecorder::recordingChanged, this, [this] {
        m_inhibitor->setActive(m_controller->recorder().recording(), strings::app::inhibitReason);
    });
    connect(m_window, &MainWindow::closeRequested, this, &Application::requestQuit);
    m_tokens = new ActivationTokens(QDBusConnection::sessionBus(), this);
    connect(m_controller, &RootController::frontRequested, this, [this] { raise(m_tokens->take()); });
    // Text fields take Ctrl+K, Ctrl+O and others for themselves; the menu's keys win.
    qApp->installEventFilter(this);
}

Application::~Application()
{
    qApp->removeEventFilter(this);
    delete m_settingsWindow;
    delete m_window;
    delete m_controller;
}

QList<QAction *> Application::shortcutActions() const
{
    return {m_settings, m_quit, m_toggle, m_import, m_ask};
}

void Application::buildMenus()
{
    AppEvents &events = AppEvents::instance();
    auto make = [this](const QString &text, const QKeySequence &key, const char *name) {
        auto *action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            // Also while the settings window has the focus.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        return action;
    };
    m_settings = make(strings::app::settings, QKeySequence(Qt::CTRL | Qt::Key_Comma), "settingsAction");
    m_settings->setMenuRole(QAction::PreferencesRole);
    m_setup = make(strings::app::setup, {}, "setupAction");
    m_connect = make(strings::app::connect, {}, "connectAction");
    m_quit = make(strings::app::quit, QKeySequence(Qt::CTRL | Qt::Key_Q), "quitAction");
    m_quit->setMenuRole(QAction::QuitRole);
    // One action in both menus: two actions with one key would both go dead.
    m_toggle = make(strings::app::toggleRecording, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "toggleRecordingAction");
    m_import = make(strings::app::importAudio, QKeySequence(Qt::CTRL | Qt::Key_O), "importAction");
    m_ask = make(strings::app::ask, QKeySequence(Qt::CTRL | Qt::Key_K), "askAction");
    m_sound = make(strings::app::soundSettings, {}, "soundSettingsAction");

    connect(m_settings, &QAction::triggered, this, &Application::openSettings);
    connect(m_setup, &QAction::triggered, &events, &AppEvents::showSetup);
    connect(m_connect, &QAction::triggered, &events, &AppEvents::showConnect);
    connect(m_quit, &QAction::triggered, this, &Application::requestQuit);
    connect(m_toggle, &QAction::triggered, &events, &AppEvents::toggleRecording);
    connect(m_import, &QAction::triggered, &events, &AppEvents::importAudio);
    connect(m_ask, &QAction::triggered, &events, &AppEvents::showAsk);
    connect(m_sound, &QAction::triggered, this, [this] { openSoundSettingsFrom(m_window); });

    QMenuBar *bar = m_window->menuBar();
    QMenu *app = bar->addMenu(strings::app::appMenu);
    app->addAction(m_settings);
    app->addAction(m_setup);
    app->addAction(m_connect);
    app->addSeparator();
    app->addAction(m_quit);
    QMenu *file = bar->addMenu(strings::app::fileMenu);
    file->addAction(m_toggle);
    file->addAction(m_import);
    QMenu *record = bar->addMenu(strings::app::recordMenu);
    record->addAction(m_toggle);
    record->addAction(m_ask);
    record->addSeparator();
    record->addAction(m_sound);
    // Asking needs the `claude` tool: offered only while it is there, looked
    // for again when the menu opens and when the program comes back to the front.
    auto offerAsk = [this] { m_ask->setEnabled(m_controller->canAsk()); };
    offerAsk();
    connect(record, &QMenu::aboutToShow, this, offerAsk);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [offerAsk](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            offerAsk();
    });

    const QString native = m_toggle->shortcut().toString(QKeySequence::NativeText);
    m_window->sidebar().setShortcutTexts(native, m_import->shortcut().toString(QKeySequence::NativeText));
}

void Application::show()
{
    m_window->show();
    m_controller->startup();
}

void Application::raise(const QString &activationToken)
{
    desktop::setActivationToken(m_window->windowHandle(), activationToken);
    m_window->show();
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
    desktop::requestActivation(m_window->windowHandle(), activationToken);
}

void Application::openSettings()
{
    if (!m_settingsWindow && m_settingsFactory) {
        m_settingsWindow = m_settingsFactory();
        if (m_settingsWindow) {
            // The menu's keys work there too.
            m_settingsWindow->addActions(shortcutActions());
        }
    }
    if (!m_settingsWindow)
        return;
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void Application::requestQuit()
{
    if (m_alert && m_alert->isVisible())
        return; // already asking
    if (decideQuit(recordingInProgress(), m_arguments) == QuitDecision::Quit) {
        quit();
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, strings::app::quitAlertTitle, strings::app::quitAlertTitle,
                                  QMessageBox::NoButton, m_window);
    alert->setObjectName(QStringLiteral("quitAlert"));
    alert->setInformativeText(strings::app::quitAlertText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *keep = alert->addButton(strings::app::keepRecording, QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("keepRecordingButton"));
    QPushButton *discard = alert->addButton(strings::app::discardAndQuit, QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardAndQuitButton"));
    alert->setDefaultButton(keep);
    alert->setEscapeButton(keep); // Esc or closing the alert keeps the meeting going
    connect(alert, &QMessageBox::finished, this, [this, alert, keep, discard] {
        QuitAnswer answer = QuitAnswer::Dismissed;
        if (alert->clickedButton() == discard)
            answer = QuitAnswer::DiscardAndQuit;
        else if (alert->clickedButton() == keep)
            answer = QuitAnswer::KeepRecording;
        m_alert = nullptr;
        if (!quitsAfter(answer))
            return;
        m_controller->discardRecording();
        quit();
    });
    m_alert = alert;
    alert->open();
}

void Application::quit()
{
    // Qt's quit closes every window first and gives up when one refuses;
    // the main window refuses only to ask, and the question is answered.
    if (m_window)
        m_window->setClosingAllowed(true);
    QCoreApplication::quit();
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *action : shortcutActions()) {
            if (action->isEnabled() && action->shortcut() == pressed) {
                // Not taken by the text field: the shortcut goes to the menu's action.
                event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace harklog
