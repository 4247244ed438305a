#pragma once

#include <QPlainTextEdit>
#include <QWidget>

namespace harklog {

class DetailModel;

// The memo tab: a hint and an editor whose every change is saved at once.
class MemoTab : public QWidget {
    Q_OBJECT
public:
    explicit MemoTab(DetailModel &model, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }

private:
    void refresh();

    DetailModel &m_model;
    QPlainTextEdit *m_editor;
    bool m_showing = false;
};

} // namespace harklog
