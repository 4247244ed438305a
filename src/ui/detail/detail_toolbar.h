#pragma once

#include "share_actions.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QToolButton;

namespace harklog {

class DetailModel;
class PageFlows;

// The page's toolbar: the ask button (only where the `claude` tool is), the
// share menu and the more menu. What the menus open (the Slack sheet, the
// question sheet) is the window's affair: the toolbar asks through signals.
class DetailToolbar : public QWidget {
    Q_OBJECT
public:
    DetailToolbar(std::shared_ptr<DetailModel> model, PageFlows *flows, QWidget *parent = nullptr);

    // Where "Markdownで書き出す…" asks for the file (a save dialog by default).
    void setSaveChooser(flows::SaveChooser choose) { m_choose = std::move(choose); }

signals:
    void askRequested();
    void slackRequested();

private:
    void refresh();
    void fillShareMenu();
    void fillMoreMenu();

    std::shared_ptr<DetailModel> m_model;
    QPointer<PageFlows> m_flows;
    flows::SaveChooser m_choose;
    flows::ReplaceQuestion m_replace;
    QToolButton *m_ask;
    QToolButton *m_share;
    QToolButton *m_more;
};

} // namespace harklog
