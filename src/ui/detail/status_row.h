#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace harklog {

class DetailModel;
class Spinner;

// The page's status line on a faint rounded card: a spinner while a flow
// runs, else a check mark; the text; a close button when no flow runs.
// Shown while busy or while there is a status.
class StatusRow : public QWidget {
    Q_OBJECT
public:
    explicit StatusRow(DetailModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    DetailModel &m_model;
    Spinner *m_spinner;
    QLabel *m_check;
    QLabel *m_text;
    QToolButton *m_close;
};

// A small turning arc that says "working"; it turns only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

} // namespace harklog
