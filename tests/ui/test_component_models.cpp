/*
 * Tests the pure models behind the components: the flow layout's measuring, fitting and placing,
 * the level meter's lit bars and colours, the button looks, symbols and their recolouring, text
 * styles, the portal's colour-scheme values, and which links may open. followsThePortal registers
 * a FakePortalSettings on the session bus, which main makes a private one, and drives Appearance
 * through its Read answer and SettingChanged signal. The link tests replace the desktop's URL
 * handlers with a LinkSink for the schemes they use and restore them after each row.
 */
#include "test_env.h"

#include "platform/desktop/link_opener.h"
#include "ui/components/appearance.h"
#include "ui/components/button_looks.h"
#include "ui/components/colors.h"
#include "ui/components/flow_layout_model.h"
#include "ui/components/level_meter_model.h"
#include "ui/components/symbols.h"
#include "ui/components/text_styles.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace harklog;

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

// Stands in for the desktop's appearance portal on the private session bus.
class FakePortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Owned by its parent object, which the test registers at the portal's path so the adaptor's
    // slots and signal appear on the bus.
    explicit FakePortalSettings(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    // The value Read answers for the colour scheme; 1 maps to dark through
    // Appearance::fromPortalValue.
    uint scheme = 1;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // The scheme goes out as a variant inside a variant; any other group or key gets an empty
        // string.
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QString());
    }

signals:
    // Emitted by the test itself; the adaptor relays it onto the bus as the portal's change
    // signal.
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class LinkSink : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in order, so a test can count what reached the desktop.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestComponentModels : public QObject {
    Q_OBJECT
private slots:
    void flowMeasure_data()
    {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<qreal>("width"); // negative: none proposed
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("nothing") << Sizes{} << 6.0 << 100.0 << QSizeF(0, 0);
        // With no width everything stays on one row: 40 + 6 + 40 + 6 + 40 = 132 wide, and as tall
        // as its tallest child, 24.
        QTest::newRow("no width: one row") << Sizes{{40, 20}, {40, 24}, {40, 10}} << 6.0 << -1.0 << QSizeF(132, 24);
        // 40 + 6 + 40 = 86 fits in 100, but the third would reach 132, so it wraps: height 20 + 6
        // + 20 = 46.
        QTest::newRow("third wraps") << Sizes{{40, 20}, {40, 20}, {40, 20}} << 6.0 << 100.0 << QSizeF(86, 46);
        // A child wider than the width takes a row of its own and counts as the width, 100; height
        // 20 + 6 + 10 = 36.
        QTest::newRow("wide first child alone") << Sizes{{150, 20}, {40, 10}} << 6.0 << 100.0 << QSizeF(100, 36);
        // 47 + 6 + 47 is exactly 100, which still fits, so there is one row.
        QTest::newRow("exact fit stays") << Sizes{{47, 20}, {47, 20}} << 6.0 << 100.0 << QSizeF(100, 20);
        // 30 + 4 + 30 = 64 fits in 70, the 80 wraps; rows of 30 and 5 give 30 + 4 + 5 = 39, and
        // the 80 counts as 70.
        QTest::newRow("row height is the tallest") << Sizes{{30, 10}, {30, 30}, {80, 5}} << 4.0 << 70.0
                                                   << QSizeF(70, 39);
    }
    void flowMeasure()
    {
        QFETCH(Sizes, sizes);
        QFETCH(qreal, spacing);
        QFETCH(qreal, width);
        QFETCH(QSizeF, expected);
        // A negative width in the table means no proposed width.
        const auto proposed = width < 0 ? std::nullopt : std::optional<qreal>(width);
        QCOMPARE(flow::measure(sizes, spacing, proposed), expected);
    }

    void flowFit_data()
    {
        QTest::addColumn<Sizes>("ideal");
        QTest::addColumn<QList<qreal>>("least");
        QTest::addColumn<qreal>("width"); // negative: none proposed
        QTest::addColumn<Sizes>("expected");
        QTest::newRow("no width: ideal sizes") << Sizes{{150, 20}} << QList<qreal>{30} << -1.0 << Sizes{{150, 20}};
        QTest::newRow("fits: ideal sizes") << Sizes{{40, 20}, {90, 20}} << QList<qreal>{40, 30} << 100.0
                                           << Sizes{{40, 20}, {90, 20}};
        // A child wider than the width is narrowed to it (150 to 100), its height kept.
        QTest::newRow("wider than the row: the row's width")
            << Sizes{{40, 20}, {150, 22}} << QList<qreal>{40, 30} << 100.0 << Sizes{{40, 20}, {100, 22}};
        // Narrowing stops at the child's least width: 120, though the row is only 100.
        QTest::newRow("never below its minimum") << Sizes{{150, 20}} << QList<qreal>{120} << 100.0
                                                  << Sizes{{120, 20}};
        // When the least width equals the ideal one, the child keeps its size.
        QTest::newRow("a fixed child stays") << Sizes{{150, 20}} << QList<qreal>{150} << 100.0 << Sizes{{150, 20}};
    }
    void flowFit()
    {
        QFETCH(Sizes, ideal);
        QFETCH(QList<qreal>, least);
        QFETCH(qreal, width);
        QFETCH(Sizes, expected);
        const auto proposed = width < 0 ? std::nullopt : std::optional<qreal>(width);
        QCOMPARE(flow::fit(ideal, least, proposed), expected);
    }

    void flowPlace()
    {
        // Inside bounds that do not start at the origin.
        const Sizes three{{40, 20}, {40, 20}, {40, 20}};
        // Positions start at the bounds' corner (10, 5): the second child sits at 10 + 40 + 6 =
        // 56, and the third wraps to y 5 + 20 + 6 = 31.
        QCOMPARE(flow::place(three, 6, QRectF(10, 5, 100, 50)), (Points{{10, 5}, {56, 5}, {10, 31}}));
        const Sizes wideFirst{{150, 20}, {40, 10}, {40, 12}};
        // The too-wide first child is alone on its row; the next row starts at y 20 + 6 = 26, its
        // second child at x 40 + 6 = 46.
        QCOMPARE(flow::place(wideFirst, 6, QRectF(0, 0, 100, 50)), (Points{{0, 0}, {0, 26}, {46, 26}}));
    }

    void levelMeter_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("lit");
        QTest::newRow("silence") << 0.0f << 0;
        // Even a tiny level lights one bar, consistent with rounding level × 24 up: 0.001 × 24 =
        // 0.024 gives 1.
        QTest::newRow("barely") << 0.001f << 1;
        QTest::newRow("half") << 0.5f << 12;
        QTest::newRow("full") << 1.0f << 24;
        // Levels are clamped: above 1 lights all bars; negative and NaN light none.
        QTest::newRow("above full") << 3.0f << 24;
        QTest::newRow("negative") << -1.0f << 0;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void levelMeter()
    {
        QFETCH(float, level);
        QFETCH(int, lit);
        // Lit bars are always the first ones: bar i is lit just when i is below the lit count.
        for (int i = 0; i < meter::barCount; ++i)
            QCOMPARE(meter::barLit(level, i), i < lit);
    }

    void levelMeterColours()
    {
        QPalette light = Appearance::palette(ColorScheme::Light);
        for (int i = 0; i < meter::barCount; ++i) {
            const QColor full = meter::barColor(1.0f, i, light);
            // At full level the top four bars (20 to 23) are accent red; the rest are black at
            // 0.75 opacity on a light palette.
            if (i >= 20) {
                QCOMPARE(full, accentRed());
            } else {
                QCOMPARE(full.rgb(), QColor(Qt::black).rgb());
                QCOMPARE(full.alphaF(), 0.75f);
            }
        }
        // At 0.5 bar 12 is the first unlit one: on dark it is white at about 0.1 opacity.
        const QColor off = meter::barColor(0.5f, 12, Appearance::palette(ColorScheme::Dark));
        QCOMPARE(off.rgb(), QColor(Qt::white).rgb());
        QVERIFY(std::abs(off.alphaF() - 0.1f) < 0.01f);
    }

    void buttonLooks()
    {
        using buttons::inkLook;
        using buttons::recordLook;
        QCOMPARE(recordLook(false, false).fill, accentRed());
        QVERIFY(std::abs(recordLook(true, true).fill.alphaF() - 0.8f) < 0.01f);
        // The first argument true gives the larger padding, 22 by 9, against 14 by 6.
        QCOMPARE(recordLook(true, false).padding, QMargins(22, 9, 22, 9));
        QCOMPARE(recordLook(false, false).padding, QMargins(14, 6, 14, 6));

        const auto disabledLight = inkLook(ColorScheme::Light, false, false);
        // The light fill is a dark grey with red 26, at 0.4 opacity when the third argument is
        // false, under a white label.
        QCOMPARE(disabledLight.fill.red(), 26);
        QVERIFY(std::abs(disabledLight.fill.alphaF() - 0.4f) < 0.01f);
        QCOMPARE(disabledLight.label, QColor(Qt::white));
        const auto dark = inkLook(ColorScheme::Dark, false, true);
        QCOMPARE(dark.fill, QColor(Qt::white));
        QCOMPARE(dark.label, QColor(Qt::black));
        // With the second argument true the fill is at 0.75 opacity, whatever the scheme and the
        // third argument.
        for (auto scheme : {ColorScheme::Light, ColorScheme::Dark})
            for (bool enabled : {true, false})
                QVERIFY(std::abs(inkLook(scheme, true, enabled).fill.alphaF() - 0.75f) < 0.01f);
    }

    void everySymbolHasAPicture()
    {
        // The bundled fallback theme is used so every known symbol resolves without the desktop's
        // icon theme.
        symbols::useFallbackTheme();
        for (const QString &symbol : symbols::knownSymbols()) {
            const QPixmap pm = symbols::pixmap(symbol, 16, Qt::red);
            QVERIFY2(!pm.isNull(), qPrintable(symbol + " -> " + symbols::iconName(symbol)));
            // Recoloured: every visible pixel is the colour asked for.
            const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            bool seen = false;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) >= 64) {
                        seen = true;
                        const QRgb px = img.pixel(x, y);
                        QVERIFY2(qRed(px) >= 250 && qGreen(px) <= 5 && qBlue(px) <= 5, qPrintable(symbol));
                    }
            QVERIFY2(seen, qPrintable(symbol));
        }
        QCOMPARE(symbols::iconName(QStringLiteral("play.circle.fill")), QStringLiteral("media-playback-start-symbolic"));
        QVERIFY(symbols::iconName(QStringLiteral("no.such.symbol")).isEmpty());
        QVERIFY(symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    }

    void textStyles()
    {
        using style::TextStyle;
        const QList<QPair<TextStyle, int>> sizes{{TextStyle::Title, 22},   {TextStyle::Title2, 17},
                                                 {TextStyle::Title3, 15},  {TextStyle::Headline, 13},
                                                 {TextStyle::Body, 13},    {TextStyle::Callout, 12},
                                                 {TextStyle::Subheadline, 11}, {TextStyle::Footnote, 10},
                                                 {TextStyle::Caption, 10}};
        for (const auto &[textStyle, px] : sizes) {
            const QFont f = style::font(textStyle);
            QCOMPARE(f.pixelSize(), px);
            // Only Headline is bold; Body and Headline share 13 px and differ just in weight.
            QCOMPARE(f.bold(), textStyle == TextStyle::Headline);
        }
        // The family actually resolved, not merely asked for, must be the Japanese Noto font.
        QCOMPARE(QFontInfo(style::font(TextStyle::Body)).family(), QStringLiteral("Noto Sans CJK JP"));
        // Clock digits keep their width as they tick.
        const QFontMetrics mono(style::font(TextStyle::Caption, style::Digits::Monospaced));
        // With monospaced digits, every time string of the same shape has the same advance as
        // "1:11", so a ticking clock does not shift its neighbours.
        const int one = mono.horizontalAdvance(QStringLiteral("1:11"));
        for (const char *other : {"0:00", "8:48", "4:07"})
            QCOMPARE(mono.horizontalAdvance(QString::fromLatin1(other)), one);
    }

    void portalValues()
    {
        QCOMPARE(Appearance::fromPortalValue(1u), std::optional(ColorScheme::Dark));
        QCOMPARE(Appearance::fromPortalValue(2u), std::optional(ColorScheme::Light));
        // 0 maps to light like 2; values outside 0 to 2, such as 7, give no scheme.
        QCOMPARE(Appearance::fromPortalValue(0u), std::optional(ColorScheme::Light));
        QCOMPARE(Appearance::fromPortalValue(7u), std::nullopt);
        // A value still wrapped in a QDBusVariant is unwrapped; a string is not accepted.
        QCOMPARE(Appearance::fromPortalValue(QVariant::fromValue(QDBusVariant(1u))), std::optional(ColorScheme::Dark));
        QCOMPARE(Appearance::fromPortalValue(QStringLiteral("dark")), std::nullopt);
        QCOMPARE(Appearance::palette(ColorScheme::Dark).color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(Appearance::palette(ColorScheme::Light).color(QPalette::WindowText), QColor(Qt::black));
    }

    void followsThePortal()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run under scripts/test-env)");
        QObject portal;
        auto *settings = new FakePortalSettings(&portal);
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        Appearance &appearance = Appearance::instance();
        // Before followDesktop the scheme is light even though the fake portal says dark.
        QCOMPARE(appearance.colorScheme(), ColorScheme::Light);
        appearance.followDesktop();
        // followDesktop reads the portal's current value (1, dark) and changes the application
        // palette to match.
        QTRY_COMPARE(appearance.colorScheme(), ColorScheme::Dark);
        QCOMPARE(QGuiApplication::palette().color(QPalette::WindowText), QColor(Qt::white));

        emit settings->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                      QDBusVariant(2u));
        QTRY_COMPARE(appearance.colorScheme(), ColorScheme::Light);
        QCOMPARE(QGuiApplication::palette().color(QPalette::WindowText), QColor(Qt::black));
        // Other settings leave it alone.
        emit settings->SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                      QDBusVariant(1u));
        // A setting of another group must change nothing, and there is nothing to wait for, so the
        // test just lets 100 ms pass.
        QTest::qWait(100);
        QCOMPARE(appearance.colorScheme(), ColorScheme::Light);
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    void links_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        // Only http, https and mailto open, and only with an address: no host or an empty mailto
        // is refused.
        QTest::newRow("https") << "https://example.com/a?b=c" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("mailto") << "mailto:someone@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "zoommtg://join?x=1" << false;
        QTest::newRow("relative") << "notes/summary.md" << false;
        QTest::newRow("http without host") << "http:/path" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    }
    void links()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        LinkSink sink;
        // The desktop's opener is replaced for every scheme the table uses.
        const QStringList schemes{"http", "https", "mailto", "file", "javascript", "zoommtg", "data"};
        // Every scheme in the table goes to the sink, so openLink never reaches the real desktop
        // and the sink shows what would have opened.
        for (const QString &s : schemes)
            QDesktopServices::setUrlHandler(s, &sink, "open");
        QCOMPARE(desktop::isOpenableLink(QUrl(url)), opens);
        // openLink returns whether it opened, and for a refused link the sink stays empty.
        QCOMPARE(desktop::openLink(QUrl(url)), opens);
        QCOMPARE(sink.opened.size(), opens ? 1 : 0);
        // Handlers are unset after each row so no row or other test sees them.
        for (const QString &s : schemes)
            QDesktopServices::unsetUrlHandler(s);
    }
};

// A bus of its own: the stand-in portal would fight over its name with other
// tests' and tell every other test's windows to turn dark.
HARKLOG_TEST_MAIN_WITH(TestComponentModels, QGuiApplication,
                       (qputenv("QT_QPA_PLATFORM", "offscreen"), harklog::test::usePrivateSessionBus()))

#include "test_component_models.moc"
