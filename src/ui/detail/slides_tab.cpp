/*
 * Builds the slides tab as a grid of cards, one per slide in the DetailModel. Each card holds an
 * optional picture, a time button that calls playFrom, and a text clamped to three lines.
 * SlidesTab positions the cards itself rather than through a layout. geometries() computes and
 * caches rectangles per width, heightForWidth reports the grid's height from them, and place()
 * applies them on resize, layout requests and rebuilds. A slidesChanged signal throws all cards
 * away and builds them again. Pictures decode only at paint time at their device-pixel size.
 * ClampedLabel counts its lines with QTextLayout and caches heights by width.
 */
#include "slides_tab.h"
#include "detail_model.h"
#include "detail_strings.h"

#include "common/format.h"
#include "ui/components/colors.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace harklog {

namespace {
// minColumn is both the narrowest card width and the width every sizeHint here is computed for.
constexpr int minColumn = 240;
// The same spacing is used between columns and between rows.
constexpr int gap = 16;
}

// --- Picture

SlidePicture::SlidePicture(QString path, QSize imageSize, QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_imageSize(imageSize)
{
    setObjectName(QStringLiteral("slidePicture"));
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a layout give the picture the height that matches its aspect ratio.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SlidePicture::heightForWidth(int width) const
{
    // Guards against dividing by a zero width. rebuild only makes pictures with a non-empty size.
    if (m_imageSize.isEmpty())
        return 0;
    // A 1600x900 image at width 240 gives 240 * 900 / 1600 = 135.
    return qRound(double(width) * m_imageSize.height() / m_imageSize.width());
}

QSize SlidePicture::sizeHint() const
{
    return {minColumn, heightForWidth(minColumn)};
}

void SlidePicture::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    // This is the size in device pixels: a 240x135 widget at ratio 2 wants 480x270.
    const QSize want = (QSizeF(size()) * dpr).toSize();
    // The image is read again only when that size changes, or while no image has decoded. The
    // reader is asked for the target size directly.
    if (m_pixmap.isNull() || m_pixmap.size() != want) {
        QImageReader reader(m_path);
        reader.setScaledSize(want);
        QImage image = reader.read();
        m_pixmap = QPixmap::fromImage(std::move(image));
        // With the ratio set, the pixmap paints at the widget's logical size.
        m_pixmap.setDevicePixelRatio(dpr);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset keeps the 1-wide outline inside the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(r, 8, 8);
    p.save();
    p.setClipPath(clip);
    // A failed read leaves a null pixmap, and then only the outline is drawn.
    if (!m_pixmap.isNull())
        p.drawPixmap(rect(), m_pixmap);
    p.restore();
    QColor outline = primaryText(palette());
    outline.setAlphaF(0.08);
    p.setPen(QPen(outline, 1));
    p.drawPath(clip);
}

void SlidePicture::mousePressEvent(QMouseEvent *event)
{
    // Remembers whether the left button went down on this widget; a click needs both the press and
    // the release.
    m_pressed = event->button() == Qt::LeftButton;
}

void SlidePicture::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget cancels the click, so dragging off does nothing.
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    m_pressed = false;
}

// --- Clamped text

ClampedLabel::ClampedLabel(QString text, int maxLines, QWidget *parent)
    : WrapLabel(parent), m_full(std::move(text)), m_maxLines(maxLines)
{
    setSelectable(true);
    // The full text is shown until resizeEvent learns a width and swaps in the clamped text.
    setText(m_full);
}

ClampedLabel::Lines ClampedLabel::lines(int width) const
{
    QString laid = m_full;
    // Hard breaks become line separators, so the layout breaks there inside one paragraph. The
    // swap is one character for one, so positions found here are also valid in m_full.
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Lines result;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (result.count == m_maxLines) {
            ++result.count;
            break;
        }
        result.lastStart = line.textStart();
        result.lastLength = line.textLength();
        ++result.count;
    }
    layout.endLayout();
    // Empty text produces no lines, yet the label keeps one line of height.
    result.count = std::max(result.count, 1);
    return result;
}

// QLabel's own hints lay its text out as a document each time: counted here instead.
QSize ClampedLabel::sizeHint() const
{
    return {minColumn, heightForWidth(minColumn)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // A minimum width of 0 lets the label shrink with its card, while the height is still counted
    // at minColumn.
    return {0, heightForWidth(minColumn)};
}

int ClampedLabel::heightForWidth(int width) const
{
    // The hash is mutable, so the const hint methods can fill it; each width is counted once.
    auto it = m_heights.constFind(width);
    if (it != m_heights.constEnd())
        return *it;
    // A width of zero or less counts as one line. Otherwise the count is capped, since lines() may
    // report maxLines + 1.
    const int shown = width > 0 ? std::min(lines(width).count, m_maxLines) : 1;
    const QMargins m = contentsMargins();
    // Three lines at a line spacing of 17 with no margins give 51.
    const int height = shown * fontMetrics().lineSpacing() + m.top() + m.bottom();
    m_heights.insert(width, height);
    return height;
}

QString ClampedLabel::clamped(int width) const
{
    if (width <= 0 || m_full.isEmpty())
        return m_full;
    const Lines laid = lines(width);
    // The count exceeds maxLines only when lines() stopped early, so any other text fits whole.
    if (laid.count <= m_maxLines)
        return m_full;
    // The last shown line ends in an ellipsis, shortened further when it does not fit.
    QString last = m_full.mid(laid.lastStart, laid.lastLength);
    // Trailing breaks are dropped so the ellipsis follows visible text rather than an empty line
    // end.
    while (last.endsWith(u'\n') || last.endsWith(QChar::LineSeparator))
        last.chop(1);
    // When the line plus the ellipsis is wider than `width`, elidedText cuts it again and keeps an
    // ellipsis at the end.
    const QString elided = QFontMetrics(font()).elidedText(last + QChar(0x2026), Qt::ElideRight, width);
    // Every line before the last shown one is kept as it is.
    return m_full.left(laid.lastStart) + elided;
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    WrapLabel::resizeEvent(event);
    // Only a change of width recomputes the cut; a change of height alone does not.
    if (width() == m_width)
        return;
    m_width = width();
    const QString shown = clamped(m_width);
    // setText runs only on a real change, so a resize does not set the same text again.
    if (shown != text())
        setText(shown);
}

// --- Time

TimeButton::TimeButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(style::font(style::TextStyle::Caption, style::Digits::Monospaced));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take focus, so the focus frame in paintEvent appears only
    // through keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TimeButton::sizeHint() const
{
    const QFontMetrics m(font());
    // The two extra pixels leave room for the 1-pixel focus rectangle drawn around the text.
    return {m.horizontalAdvance(text()) + 2, m.height() + 2};
}

void TimeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The text shows in the primary color while pressed, in the secondary color otherwise.
    p.setPen(isDown() ? primaryText(palette()) : secondaryText(palette()));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        p.setPen(palette().color(QPalette::Highlight));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// --- Grid

SlidesTab::SlidesTab(DetailModel &model, std::function<void(double)> playFrom, QWidget *parent)
    : QWidget(parent), m_model(model), m_playFrom(std::move(playFrom))
{
    setObjectName(QStringLiteral("slidesTab"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
    // A rebuild alone leaves the new cards unpositioned, so they are placed at once at the current
    // width.
    connect(&m_model, &DetailModel::slidesChanged, this, [this] {
        rebuild();
        place(width());
    });
}

void SlidesTab::rebuild()
{
    // Cached rectangles describe the old cards, so they are dropped before those cards are
    // deleted.
    m_geometries.clear();
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const Slide &slide : m_model.slides()) {
        auto *card = new QWidget(this);
        card->setObjectName(QStringLiteral("slideCard"));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        const QString path = m_model.slidePicturePath(slide);
        // Only the image's size is read here. With an empty path, or a size that cannot be read,
        // the card has no picture.
        const QSize imageSize = path.isEmpty() ? QSize() : QImageReader(path).size();
        if (imageSize.isValid() && !imageSize.isEmpty()) {
            auto *picture = new SlidePicture(path, imageSize, card);
            // The slide is captured by value, so the lambda does not refer to the loop variable.
            connect(picture, &SlidePicture::clicked, this, [this, slide] { m_model.openSlidePicture(slide); });
            column->addWidget(picture);
        }

        auto *time = new TimeButton(formatClock(slide.second), card);
        time->setObjectName(QStringLiteral("slideTime"));
        time->setToolTip(strings::detail::slideListen);
        time->setAccessibleName(strings::detail::slideListen);
        const int second = slide.second;
        connect(time, &QAbstractButton::clicked, this, [this, second] {
            // With an empty playFrom the time button does nothing.
            if (m_playFrom)
                m_playFrom(second);
        });
        column->addWidget(time, 0, Qt::AlignLeft);

        auto *text = new ClampedLabel(slide.text, 3, card);
        text->setObjectName(QStringLiteral("slideText"));
        text->setFont(style::font(style::TextStyle::Caption));
        style::setSecondary(text);
        column->addWidget(text);

        m_cards.append(card);
    }
    // A new set of cards changes the preferred height, so the parent is told to ask again.
    updateGeometry();
}

QList<QRect> SlidesTab::geometries(int width) const
{
    if (auto it = m_geometries.constFind(width); it != m_geometries.constEnd())
        return *it;
    // operator[] inserts the empty list before it is filled, so the results for no cards or no
    // width are cached too.
    QList<QRect> &rects = m_geometries[width];
    if (m_cards.isEmpty() || width <= 0)
        return rects;
    // At width 760: (760 + 16) / (240 + 16) = 3 columns. Each card is (760 - 32) / 3 = 242 wide, 3
    // * 242 + 32 = 758 is used, and the grid starts 1 pixel in, which centres it.
    const int columns = std::max(1, (width + gap) / (minColumn + gap));
    const int cardWidth = std::max(1, (width - gap * (columns - 1)) / columns);
    const int used = columns * cardWidth + gap * (columns - 1);
    const int left = (width - used) / 2;
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += columns) {
        const int end = std::min<int>(start + columns, m_cards.size());
        // A row is as tall as its tallest card. Each card keeps its own height, so shorter cards
        // sit at the top of the row and the next row starts below the tallest.
        int rowHeight = 0;
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_cards.at(i)->heightForWidth(cardWidth));
        for (int i = start; i < end; ++i)
            rects.append(QRect(left + (i - start) * (cardWidth + gap), y, cardWidth,
                               m_cards.at(i)->heightForWidth(cardWidth)));
        y += rowHeight + gap;
    }
    return rects;
}

int SlidesTab::heightForWidth(int width) const
{
    const QList<QRect> rects = geometries(width);
    int bottom = 0;
    for (const QRect &r : rects)
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

QSize SlidesTab::sizeHint() const
{
    return {minColumn, heightForWidth(minColumn)};
}

QSize SlidesTab::minimumSizeHint() const
{
    // A minimum height of 0 lets the tab be squeezed below its content.
    return {minColumn, 0};
}

void SlidesTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width());
}

bool SlidesTab::event(QEvent *event)
{
    // A card whose text was cut anew asks for room again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_geometries.clear();
    if (event->type() == QEvent::LayoutRequest) {
        // The tab announces its new size to its parent, then places the cards again at the current
        // width.
        updateGeometry();
        place(width());
    }
    return QWidget::event(event);
}

void SlidesTab::place(int width)
{
    const QList<QRect> rects = geometries(width);
    // There is one rectangle per card, or none when there are no cards or no width.
    for (int i = 0; i < rects.size(); ++i)
        m_cards.at(i)->setGeometry(rects.at(i));
}

} // namespace harklog
