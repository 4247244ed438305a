#pragma once

#include <QDialog>

namespace harklog {

class AutomationConfirmModel;
class SlackConfirmModel;

// The Slack confirmation sheet. It takes ownership of its model; a send that
// runs when the sheet closes finishes in the model's task without touching
// the sheet. Return presses nothing here; Escape is "やめる".
class SlackConfirmSheet : public QDialog {
    Q_OBJECT
public:
    explicit SlackConfirmSheet(SlackConfirmModel *model, QWidget *parent = nullptr);
    SlackConfirmModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    SlackConfirmModel *m_model;
    bool m_loadedOnce = false;
};

// The automation confirmation sheet: every rule checked at first; the run
// button needs at least one. Return presses nothing; Escape is "送らない".
class AutomationConfirmSheet : public QDialog {
    Q_OBJECT
public:
    explicit AutomationConfirmSheet(AutomationConfirmModel *model, QWidget *parent = nullptr);
    AutomationConfirmModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    AutomationConfirmModel *m_model;
};

} // namespace harklog
