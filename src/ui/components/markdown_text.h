#pragma once

#include "markdown_model.h"
#include "reading_view.h"

#include <QPixmap>

#include <vector>

namespace harklog {

// Markdown from a language model (a summary, an answer) as selectable, styled
// text: headings, check items, bullets, numbered items, rules and paragraphs
// by their first characters, emphasis, code and links inside lines. Links open
// through the program's link opener (web and mail addresses only). Lines are
// read and laid out as they come into sight, so a long text opens at once.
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
    int countRows() const override { return int(m_rows.size()); }
    int estimatedHeight(int row, int width) const override;
    std::unique_ptr<Row> layoutRow(int row, int width) const override;
    QString rowText(int row) const override;
    bool rowMayHaveAnchors(int row) const override;
    bool rowContinues(int row) const override { return m_rows[size_t(row)].from > 0; }
    void anchorActivated(int row, const Anchor &anchor) override;
    void appearanceChanged() override;

private:
    QString m_text;
    // A row: a line, or a piece of a very long one.
    struct Part {
        int line;
        int from;
        int length;
        bool last; // the line's last piece, with the space below it
    };
    QStringView content(int row) const;
    qreal inset(const markdown::Line &line) const;

    std::vector<markdown::Line> m_lines;
    std::vector<Part> m_rows;
    std::vector<float> m_natural; // each row's text on one line in the body font, in pixels
    WidthGuess m_markerGuess;
    qreal m_bodyLine = 0;
    int m_boxSize = 0;
    mutable QPixmap m_boxes[2]; // the check items' boxes in the current colours
};

} // namespace harklog
