#pragma once

#include "reading_view.h"
#include "transcript_model.h"

#include <functional>
#include <vector>

namespace harklog {

// A recording's transcript as rows: speaker turns with the name (自分 in the
// text colour, the other side in red) and the time, timed paragraphs with
// the time before them, untimed sentences. A time is a link: pressing it
// calls onSeek with its seconds. Only the turns' texts are selected and
// copied, never the names or times. Rows are laid out as they come into
// sight, so a meeting of any length opens at once.
class TranscriptView : public ReadingView {
    Q_OBJECT
public:
    explicit TranscriptView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QList<transcript::Turn> &turns() const { return m_turns; }
    void setOnSeek(std::function<void(double)> onSeek) { m_onSeek = std::move(onSeek); }

signals:
    void seekRequested(double seconds);

protected:
    int countRows() const override { return int(m_rows.size()); }
    int estimatedHeight(int row, int width) const override;
    std::unique_ptr<Row> layoutRow(int row, int width) const override;
    QString rowText(int row) const override;
    bool rowMayHaveAnchors(int row) const override;
    bool rowContinues(int row) const override { return m_rows[size_t(row)].from > 0; }
    void anchorActivated(int row, const Anchor &anchor) override;

private:
    // A row: a turn, or a piece of a very long one.
    struct Part {
        int turn;
        int from;
        int length;
        bool last; // the turn's last piece, with the space below it
    };

    QString m_text;
    QList<transcript::Turn> m_turns;
    std::vector<Part> m_rows;
    std::vector<float> m_natural; // each row's text on one line, in pixels
    std::function<void(double)> m_onSeek;
    qreal m_bodyLine = 0;
    qreal m_headerLine = 0;
    qreal m_timeLine = 0;
};

} // namespace harklog
