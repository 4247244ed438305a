#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace harklog {

class DetailHeader;
class DetailToolbar;
class DetailModel;
class FlowRegistry;
class Library;
class Player;
class StatusRow;
class TabStrip;

// The page of one recording: header, status row, tab strip and the open tab
// in a scroll area whose column is at most 880 wide and centred, with the
// player bar fixed below; its commands go to the window's tool bar. It binds the recording's live model from the
// registry, owns the player and the dialogs, and only lays out and forwards.
class DetailView : public QWidget {
    Q_OBJECT
public:
    DetailView(FlowRegistry &registry, Library &library, const QString &recordingId, QWidget *parent = nullptr);
    ~DetailView() override;

    DetailModel &model() const { return *m_model; }
    const std::shared_ptr<DetailModel> &sharedModel() const { return m_model; }
    FlowRegistry &registry() const { return m_registry; }
    Player &player() const { return *m_player; }

    // The page goes away: stops playback and saves an edited title. The
    // owner calls it before it replaces the page (the save may reload the
    // library); later calls do nothing.
    void leave();

    // The ask button and the share and more menus: the recording's commands,
    // which the window shows in its tool bar while the page is shown. Until
    // then they are a hidden child of the page.
    DetailToolbar *toolbar() const;

    // Plays the recording from `seconds` (a slide's time, a transcript turn).
    void playFrom(double seconds);
    // Asks whether to move the recording to the Trash ("trashDialog").
    void confirmTrash();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPage();
    void showTab(int tab);
    QWidget *tabBody(int tab);
    void refreshTabs();

    FlowRegistry &m_registry;
    Library &m_library;
    std::shared_ptr<DetailModel> m_model;
    Player *m_player;
    bool m_left = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_page = nullptr;
    QPointer<DetailToolbar> m_toolbar;
    DetailHeader *m_header = nullptr;
    StatusRow *m_status = nullptr;
    TabStrip *m_tabs = nullptr;
    QVBoxLayout *m_bodies = nullptr;
    QHash<int, QWidget *> m_built;
    QPointer<QMessageBox> m_trashDialog;
};

} // namespace harklog
