#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace harklog {

struct TabItem {
    int id = 0;
    QString title;
};

// The tab bar of the recording page: titles in a row from the left, the
// chosen one bold with a bar under it, a line along the bottom. Each tab is
// a button named "tab<id>".
class TabStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    explicit TabStrip(QWidget *parent = nullptr);

    void setItems(const QList<TabItem> &items);
    QList<TabItem> items() const { return m_items; }

    int current() const { return m_current; }
    void setCurrent(int id);

signals:
    void currentChanged(int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QList<TabItem> m_items;
    int m_current = 0;
    QHBoxLayout *m_row;
};

} // namespace harklog
