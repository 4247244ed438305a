#pragma once

#include "reading_view.h"
#include "transcript_model.h"

#include <functional>
#include <optional>

namespace harklog {

// A recording's transcript as rows: speaker turns with the name (自分 in the
// text colour, the other side in red) and the time, timed paragraphs with
// the time before them, untimed sentences. A time is a link: pressing it
// calls onSeek with its seconds. One document, however long the meeting.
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
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void follow(const QUrl &url);

    QString m_text;
    QList<transcript::Turn> m_turns;
    std::function<void(double)> m_onSeek;
    std::optional<QPoint> m_clickAt;
};

} // namespace harklog
