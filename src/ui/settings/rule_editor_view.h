#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace harklog {

class RuleEditorModel;

// The automation tab: the rule list with its add and remove buttons on the
// left, the selected rule's form (or a hint) on the right. Every edit goes
// straight to the model, which stores it.
class RuleEditorView : public QWidget {
    Q_OBJECT
public:
    explicit RuleEditorView(RuleEditorModel *model, QWidget *parent = nullptr);

private:
    void showSelection();

    RuleEditorModel *m_model;
    QListView *m_list;
    QPushButton *m_add;
    QPushButton *m_remove;
    QStackedWidget *m_right;
    QLabel *m_hint;
    QWidget *m_form;
    QLineEdit *m_name;
    QCheckBox *m_enabled;
    QLineEdit *m_folder;
    QLineEdit *m_tag;
    QLineEdit *m_title;
    QLineEdit *m_domain;
    QCheckBox *m_slackWebhook;
    QLineEdit *m_slackChannel;
    QLineEdit *m_webhook;
    QCheckBox *m_notion;
    QCheckBox *m_confirm;
    bool m_syncing = false;
};

} // namespace harklog
