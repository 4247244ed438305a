/*
 * Qt proxy styles that draw push buttons as capsules. drawControl handles CE_PushButton: it takes
 * the current state's colours from button_looks and hands them to paintCapsule. sizeFromContents
 * sizes the button from its text, icon and padding through capsuleSize. Each apply() shares one
 * style object per kind, parented to the application, and sets the button's font, pointer cursor
 * and a buttonStyle property. Other elements and contents types fall through to QProxyStyle.
 */
#include "button_styles.h"

#include "appearance.h"
#include "button_looks.h"
#include "text_styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace harklog {

namespace {

QFont recordFont()
{
    return style::font(13, QFont::DemiBold);
}

QFont inkFont()
{
    return style::font(13, QFont::DemiBold);
}

// Content width is the text advance plus the icon width, with a 6 px gap only when there is both
// an icon and text; height is the taller of the text line and the icon. E.g. text 60 px, icon 16
// px, padding 14/6: 60+16+6+28 = 110 wide.
QSize capsuleSize(const QStyleOptionButton *button, const QFont &font, const QMargins &padding)
{
    const QFontMetrics fm(font);
    int width = fm.horizontalAdvance(button->text);
    int height = fm.height();
    if (!button->icon.isNull()) {
        width += button->iconSize.width() + (button->text.isEmpty() ? 0 : 6);
        height = std::max(height, button->iconSize.height());
    }
    return QSize(width + padding.left() + padding.right(), height + padding.top() + padding.bottom());
}

void paintCapsule(QPainter *p, const QStyleOptionButton *button, const buttons::CapsuleLook &look, const QFont &font)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(button->rect);
    QPainterPath capsule;
    // A corner radius of half the height turns the rounded rect into a capsule with semicircular
    // ends.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p->fillPath(capsule, look.fill);
    // The ring is drawn only when focus arrived by keyboard, so clicking a button leaves no ring.
    if ((button->state & QStyle::State_HasFocus) && (button->state & QStyle::State_KeyboardFocusChange)) {
        QPen ring(button->palette.color(QPalette::Highlight), 2);
        p->setPen(ring);
        p->drawPath(capsule);
    }
    const QRect inner = button->rect.marginsRemoved(look.padding);
    const QFontMetrics fm(font);
    // Content width is worked out the same way as in capsuleSize, so the icon and text are centred
    // as one group inside the padding.
    int contentWidth = fm.horizontalAdvance(button->text);
    if (!button->icon.isNull())
        contentWidth += button->iconSize.width() + (button->text.isEmpty() ? 0 : 6);
    // Left edge of the centred group; when the content is wider than the inner rect, the offset is
    // negative and the group starts left of the padding.
    int x = inner.left() + (inner.width() - contentWidth) / 2;
    if (!button->icon.isNull()) {
        const QPixmap pm = button->icon.pixmap(button->iconSize);
        p->drawPixmap(x, inner.top() + (inner.height() - button->iconSize.height()) / 2, pm);
        x += button->iconSize.width() + 6;
    }
    p->setFont(font);
    p->setPen(look.label);
    // The text rect runs from the current x to the button's right edge at full height, so left
    // alignment places the text right after the icon, and vertical centring uses the whole button.
    p->drawText(QRect(x, button->rect.top(), button->rect.right() - x, button->rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button->text);
    p->restore();
}

// Sunken covers a held mouse press and On a checked toggle button; both draw as pressed.
bool pressed(const QStyleOption *option)
{
    return option->state & (QStyle::State_Sunken | QStyle::State_On);
}

} // namespace

RecordButtonStyle::RecordButtonStyle(bool large) : m_large(large) {}

void RecordButtonStyle::apply(QAbstractButton *button, bool large)
{
    // One object per size, made on first use and kept alive by its application parent; binding a
    // reference to the matching pointer lets one branch fill either slot.
    static RecordButtonStyle *largeStyle = nullptr;
    static RecordButtonStyle *smallStyle = nullptr;
    RecordButtonStyle *&style = large ? largeStyle : smallStyle;
    if (!style) {
        style = new RecordButtonStyle(large);
        style->setParent(qApp);
    }
    button->setStyle(style);
    button->setFont(recordFont());
    button->setCursor(Qt::PointingHandCursor);
    // The ink style's scheme handler looks for this tag; here it records which capsule size the
    // button got.
    button->setProperty("buttonStyle", large ? QStringLiteral("recordLarge") : QStringLiteral("record"));
}

void RecordButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (element == CE_PushButton) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // The pressed state is read from the option on each paint, so the fill dims only while
            // the press lasts.
            paintCapsule(painter, button, buttons::recordLook(m_large, pressed(option)), recordFont());
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize RecordButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                          const QWidget *widget) const
{
    if (type == CT_PushButton)
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            return capsuleSize(button, recordFont(), buttons::recordLook(m_large, false).padding);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

InkButtonStyle::InkButtonStyle() = default;

void InkButtonStyle::apply(QAbstractButton *button)
{
    static InkButtonStyle *style = nullptr;
    if (!style) {
        style = new InkButtonStyle;
        style->setParent(qApp);
        // The capsule's colours depend on the appearance, not on the palette.
        QObject::connect(&Appearance::instance(), &Appearance::colorSchemeChanged, style, [] {
            // Every live widget in the application is scanned; only those tagged "ink" by apply()
            // are scheduled for repaint.
            for (QWidget *w : QApplication::allWidgets())
                if (w->property("buttonStyle").toString() == QLatin1String("ink"))
                    w->update();
        });
    }
    button->setStyle(style);
    button->setFont(inkFont());
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("buttonStyle", QStringLiteral("ink"));
}

void InkButtonStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == CE_PushButton) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // Enabled comes from the option rather than the widget, so the style draws exactly the
            // state Qt asks for.
            const bool enabled = option->state & State_Enabled;
            paintCapsule(painter, button,
                         buttons::inkLook(Appearance::instance().colorScheme(), pressed(option), enabled), inkFont());
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Same margins as the padding inkLook returns; sizeFromContents and applyLargeControl use this
// copy.
static constexpr QMargins inkPadding(16, 7, 16, 7);

void applyLargeControl(QAbstractButton *button)
{
    button->setFont(inkFont());
    const QFontMetrics metrics(inkFont());
    // Matches the height sizeFromContents gives a text-only ink button: the line height plus 7 +
    // 7.
    button->setFixedHeight(metrics.height() + inkPadding.top() + inkPadding.bottom());
    // The ink button's room beside its text too, not the frame's few pixels.
    button->setMinimumWidth(metrics.horizontalAdvance(button->text()) + inkPadding.left() + inkPadding.right());
}

QSize InkButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                       const QWidget *widget) const
{
    if (type == CT_PushButton)
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            return capsuleSize(button, inkFont(), inkPadding);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace harklog
