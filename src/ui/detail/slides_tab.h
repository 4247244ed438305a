#pragma once

#include "ui/components/wrap_label.h"

#include "library/slide.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace harklog {

class DetailModel;

// A slide's picture, fitted to the card's width. Its size is read from the
// file's header when the card is made; the pixels only when it is first
// painted, so a long list costs nothing for the cards out of view.
class SlidePicture : public QWidget {
    Q_OBJECT
public:
    SlidePicture(QString path, QSize imageSize, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    bool decoded() const { return !m_pixmap.isNull(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_path;
    QSize m_imageSize;
    QPixmap m_pixmap;
    bool m_pressed = false;
};

// Text cut after its third line, with an ellipsis; selectable; a run without
// blanks wraps anywhere. Its height for a width is counted from the text
// itself (a grid of many asks often).
class ClampedLabel : public WrapLabel {
    Q_OBJECT
public:
    ClampedLabel(QString text, int maxLines, QWidget *parent = nullptr);
    QString fullText() const { return m_full; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The lines the text takes at `width` (at most maxLines + 1), and the last shown one.
    struct Lines {
        int count = 0;
        int lastStart = 0;
        int lastLength = 0;
    };
    Lines lines(int width) const;
    QString clamped(int width) const;
    QString m_full;
    int m_maxLines;
    int m_width = -1;
    mutable QHash<int, int> m_heights;
};

// A moment of the recording as a small text button.
class TimeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TimeButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The slides tab: cards in columns of at least 240 wide, each with the
// picture, the moment it was taken (plays from there) and its text.
class SlidesTab : public QWidget {
    Q_OBJECT
public:
    SlidesTab(DetailModel &model, std::function<void(double)> playFrom, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void place(int width);
    QList<QRect> geometries(int width) const;

    DetailModel &m_model;
    std::function<void(double)> m_playFrom;
    QList<QWidget *> m_cards;
    mutable QHash<int, QList<QRect>> m_geometries; // by width
};

} // namespace harklog
