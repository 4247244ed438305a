#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace harklog {

// The empty state of a tab: a symbol, a title, a message and the actions
// that fill the tab, on a faint rounded card.
class EmptyCard : public QWidget {
    Q_OBJECT
public:
    EmptyCard(const QString &systemImage, const QString &title, const QString &message, QWidget *actions = nullptr,
              QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    void setSymbol(const QString &systemImage);
    // Replaces the actions; the card takes ownership.
    void setActions(QWidget *actions);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QLabel *m_image;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_actions = nullptr;
};

} // namespace harklog
