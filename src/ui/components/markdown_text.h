#pragma once

#include "reading_view.h"

namespace harklog {

// Markdown from a language model (a summary, an answer) as selectable, styled
// text: headings, check items, bullets, numbered items, rules and paragraphs
// by their first characters, emphasis, code and links inside lines. Links open
// through the program's link opener (web and mail addresses only).
class MarkdownText : public ReadingView {
    Q_OBJECT
public:
    explicit MarkdownText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }

signals:
    // A link was pressed (after it was handed to the opener).
    void linkActivated(const QUrl &url);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QString m_text;
};

} // namespace harklog
