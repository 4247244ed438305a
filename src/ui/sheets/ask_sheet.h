#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace harklog {

class AskModel;
class MarkdownText;

// The ask sheet. Ctrl+Return (also with the keypad's Enter) asks; a bare
// Return never does, since it confirms Japanese input. No button is the
// default; Escape closes. The sheet takes ownership of its model; an answer
// that arrives after it closed still enters the history.
class AskSheet : public QDialog {
    Q_OBJECT
public:
    explicit AskSheet(AskModel *model, QWidget *parent = nullptr);
    AskModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildHistory();
    void fitQuestion();
    void askNow();

    AskModel *m_model;
    QPlainTextEdit *m_question;
    QPushButton *m_ask;
    MarkdownText *m_answer;
    QVBoxLayout *m_historyRows;
    bool m_prefillTried = false;
};

} // namespace harklog
