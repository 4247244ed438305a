#pragma once

#include "root_controller.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QToolBar;
class QVBoxLayout;

namespace harklog {

class Banner;
class SidebarView;

// The main window: the sidebar and the detail column side by side, the
// banners above and below them, and the drop target around everything. It shows what
// its RootController decides and hands it what the user does.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The page of one recording in the detail column.
    using PageFactory = std::function<QWidget *(RootController &, const Recording &, QWidget *parent)>;
    // A sheet's dialog; none for a sheet this build does not have.
    using SheetFactory = std::function<QDialog *(RootController &, RootController::Sheet, QWidget *parent)>;

    explicit MainWindow(RootController &controller, QWidget *parent = nullptr);
    ~MainWindow() override;

    RootController &controller() { return m_controller; }
    void setPageFactory(PageFactory factory);
    void setSheetFactory(SheetFactory factory) { m_sheetFactory = std::move(factory); }
    SidebarView &sidebar() { return *m_sidebar; }
    // The widget the detail column shows now.
    QWidget *detailWidget() const { return m_detail; }
    QDialog *openSheet() const { return m_sheet; }
    // The window's tool bar: a recording page's commands at its trailing end
    // while that page is shown, nothing otherwise.
    QToolBar *toolBar() const { return m_toolBar; }
    // Once the program ends, closing the window no longer asks first.
    void setClosingAllowed(bool allowed) { m_closingAllowed = allowed; }

signals:
    // The user closed the window; whoever owns the program decides whether it ends.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showDetail();
    void showSheet();
    void showPageCommands(QWidget *page);
    void openImporter();
    void updateBanners();
    void placeOverlays();
    void setDropping(bool dropping);

    RootController &m_controller;
    PageFactory m_pageFactory;
    SheetFactory m_sheetFactory;
    SidebarView *m_sidebar;
    QWidget *m_detailHost;
    QVBoxLayout *m_detailLayout;
    QWidget *m_detail = nullptr;
    QPointer<QDialog> m_sheet;
    bool m_sheetAwaitsWindow = false;
    QToolBar *m_toolBar;
    QPointer<QAction> m_pageCommands;

    QWidget *m_banners;
    Banner *m_recorderBanner;
    Banner *m_silentBanner;
    Banner *m_noticeBanner;
    Banner *m_libraryBanner;
    QWidget *m_libraryFoot;
    QWidget *m_dropOverlay;
    bool m_dropping = false;
    bool m_closingAllowed = false;
};

} // namespace harklog
