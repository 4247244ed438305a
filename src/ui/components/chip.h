#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace harklog {

// A small capsule with a text (a tag), an optional symbol before it and an
// optional remove button ("chipRemove") after it.
class Chip : public QWidget {
    Q_OBJECT
public:
    explicit Chip(const QString &text, const QString &systemImage = QString(),
                  std::function<void()> onRemove = nullptr, QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text = nullptr;
};

} // namespace harklog
