#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace harklog {

// One line of news in the window: a tinted, rounded strip with wrapping
// plain text and, after it, any buttons. It takes its own place in the
// layout, so it never covers a control.
class Banner : public QWidget {
    Q_OBJECT
public:
    enum class Tone {
        Warning, // orange: the recorder, a silent track, a notice
        Error,   // red: the library
    };

    Banner(Tone tone, const QString &objectName, QWidget *parent = nullptr);

    // Shown while the text is not empty.
    void setMessage(const QString &text);
    QString message() const;
    QPushButton *addButton(const QString &text, const QString &objectName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
    QLabel *m_text;
};

} // namespace harklog
