#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace harklog {

// A small capsule with a text (a tag), an optional symbol before it and an
// optional remove button ("chipRemove") after it. Given less room than its
// text needs, it cuts the text with "…" and shows it whole as a tool tip;
// the symbol and the remove button always stay.
class Chip : public QWidget {
    Q_OBJECT
public:
    explicit Chip(const QString &text, const QString &systemImage = QString(),
                  std::function<void()> onRemove = nullptr, QWidget *parent = nullptr);

    QString text() const;
    // Whether the text is shown cut at the present width.
    bool isCut() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text = nullptr;
};

} // namespace harklog
