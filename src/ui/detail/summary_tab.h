#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QToolButton;

namespace harklog {

class DetailModel;
class EmptyCard;
class MarkdownText;
class PageFlows;

// Tab 0 of the page: the summary after the chosen template, or a card that
// offers to make one; above it the template menu, the copy button and the
// "まとめ直す" menu.
class SummaryTabView : public QWidget {
    Q_OBJECT
public:
    SummaryTabView(std::shared_ptr<DetailModel> model, PageFlows *flows, QWidget *parent = nullptr);

private:
    void refresh();
    void fillTemplateMenu();
    void fillAgainMenu();
    QWidget *buildCardActions();
    bool canStart() const;

    std::shared_ptr<DetailModel> m_model;
    QPointer<PageFlows> m_flows;
    QToolButton *m_templates;
    QToolButton *m_copy;
    QToolButton *m_again;
    MarkdownText *m_text;
    EmptyCard *m_empty;
};

} // namespace harklog
