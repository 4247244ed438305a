#pragma once

#include "main_window.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMessageBox;
class QWidget;

namespace harklog {

class ActivationTokens;
class FlowRegistry;
class Library;
class LogoutInhibitor;
class RootController;

// The program: the one Library, the main window with its controller, the
// menus (one action per shortcut, shared by every menu that shows it), the
// quit guard, and holding off logout while a meeting is recorded.
class Application : public QObject {
    Q_OBJECT
public:
    // The desktop entry's id, also the program's name on the session bus.
    static inline const QString desktopId = QStringLiteral("org.harklog.Harklog");

    // `library`: one already read (see loadLibrary); none reads it here.
    explicit Application(const QStringList &arguments, std::unique_ptr<Library> library = nullptr,
                         QObject *parent = nullptr);

    // A library whose recordings are read on a worker thread while `meanwhile`
    // runs here and the window is built and shown: it lists them once read, so
    // the window's first paint does not wait for a large library.
    static std::unique_ptr<Library> loadLibrary(const std::function<void()> &meanwhile);
    // Loads the fonts and symbols the window shows first.
    static void preloadLook();
    ~Application() override;

    Library &library() { return *m_library; }
    RootController &controller() { return *m_controller; }
    MainWindow &window() { return *m_window; }
    // The recording pages' models and their running flows.
    FlowRegistry &flows() { return *m_flows; }

    // Shows the main window and runs its start-up.
    void show();
    // Brings the main window to the front (a second start of the program, a
    // meeting notification answered), with the desktop's token for it if any.
    void raise(const QString &activationToken = QString());
    // Every way of quitting ends here: with a recording running, ask first.
    void requestQuit();

    QAction *toggleRecordingAction() const { return m_toggle; }
    QAction *importAction() const { return m_import; }
    QAction *askAction() const { return m_ask; }
    QAction *quitAction() const { return m_quit; }
    QAction *settingsAction() const { return m_settings; }
    QList<QAction *> shortcutActions() const;

    // The settings window's maker; the settings action raises the one window it made.
    void setSettingsWindowFactory(std::function<QWidget *()> factory) { m_settingsFactory = std::move(factory); }
    // The open quit alert, if any.
    QMessageBox *quitAlert() const { return m_alert; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void openSettings();
    // Ends the program: the main window lets itself be closed from now on.
    void quit();

    QStringList m_arguments;
    std::unique_ptr<Library> m_library;
    RootController *m_controller = nullptr;
    QPointer<MainWindow> m_window;
    LogoutInhibitor *m_inhibitor = nullptr;
    FlowRegistry *m_flows = nullptr;
    ActivationTokens *m_tokens = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_setup = nullptr;
    QAction *m_connect = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_toggle = nullptr;
    QAction *m_import = nullptr;
    QAction *m_ask = nullptr;
    QAction *m_sound = nullptr;
    std::function<QWidget *()> m_settingsFactory;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QMessageBox> m_alert;
};

} // namespace harklog
