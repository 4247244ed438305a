#pragma once

#include <QWidget>

namespace harklog {

// A faint rounded card behind other widgets (the memo editors): the fill
// follows the light or dark palette.
class FaintCard : public QWidget {
public:
    explicit FaintCard(QWidget *parent = nullptr, qreal radius = 10);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace harklog
