/*
 * Drives the reusable widgets on screen (chips, flow layout, wrap label, tab strip, level meter,
 * styled buttons, symbols, player bar, reading views, empty card) and checks what they paint, lay
 * out, select, copy and give a screen reader. Colour checks grab the widget and compare pixels
 * with colours blended by over(), within near()'s tolerance. init() resets the appearance to light
 * before every test, since several tests switch it to dark. The link tests route QDesktopServices
 * to a LinkSink so nothing reaches the desktop, and fifoDir carries a FIFO from
 * linkToolTipsArePlainText_data to its test.
 */
#include "test_env.h"

#include "ui/components/appearance.h"
#include "ui/components/button_styles.h"
#include "ui/components/chip.h"
#include "ui/components/colors.h"
#include "ui/components/empty_card.h"
#include "ui/components/flow_layout.h"
#include "ui/components/level_meter.h"
#include "ui/components/look.h"
#include "ui/components/markdown_text.h"
#include "ui/components/transcript_view.h"
#include "ui/components/player.h"
#include "ui/components/player_bar.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/tab_strip.h"
#include "ui/components/wrap_label.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QMenu>
#include <QSlider>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QClipboard>
#include <QHelpEvent>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

#include "fake_audio.h"

using namespace harklog;

namespace {

// The colour of `fill` at its opacity over `background`.
QColor over(const QColor &fill, const QColor &background)
{
    // Plain alpha blending per channel: black at alpha 191 (0.749) over white gives about 64 in
    // each channel.
    const qreal a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + background.redF() * (1 - a), fill.greenF() * a + background.greenF() * (1 - a),
                            fill.blueF() * a + background.blueF() * (1 - a));
}

// Compares red, green and blue only, each within the tolerance; alpha is ignored, so pass colours
// already blended by over().
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Renders the whole widget again on each call, so the sample shows its current state.
QColor pixelAt(QWidget &w, QPoint p)
{
    return w.grab().toImage().pixelColor(p);
}

// How many pixels of `image` inside `area` are near `colour`.
int pixelsNear(const QImage &image, QRect area, const QColor &colour, int tolerance)
{
    int n = 0;
    // The area is clipped to the image first; both edges of the rectangle are included.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

// Presses the mouse at one place of a reading view's text, drags to another
// and lets go, as a person selects.
void drag(ReadingView &view, QPoint from, QPoint to)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    // The move through the midpoint gives the view a drag in progress before the end point, as a
    // real mouse would.
    QTest::mouseMove(view.viewport(), (from + to) / 2);
    QTest::mouseMove(view.viewport(), to);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
}

// The centre of the cursor's box at the given character of a row, a point inside the text that a
// press or drag can use.
QPoint at(ReadingView &view, int row, int offset)
{
    return view.cursorRect(row, offset).center();
}

class LinkSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// Holds the temporary folder from a _data function to its test, so the FIFO it contains still
// exists when the test opens it.
class TestComponentViews : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> fifoDir;
private slots:
    // Runs before each test, since several tests leave the appearance dark.
    void init() { Appearance::instance().setColorScheme(ColorScheme::Light); }

    void chipParts()
    {
        // The text is shown as plain text: the markup stays literal and nothing is bold.
        Chip plain(QStringLiteral("<b>議事録</b>"));
        QVERIFY(!plain.findChild<QToolButton *>(QStringLiteral("chipRemove")));
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("chipSymbol")));
        auto *text = plain.findChild<QLabel *>(QStringLiteral("chipText"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), QStringLiteral("<b>議事録</b>"));

        int removed = 0;
        // Given a symbol and a callback, the chip gets a symbol label and a remove button with the
        // xmark symbol, whose tooltip and accessible name both read 外す.
        Chip full(QStringLiteral("営業"), QStringLiteral("tag"), [&] { ++removed; });
        full.show();
        QCOMPARE(symbols::symbolOf(full.findChild<QLabel *>(QStringLiteral("chipSymbol"))), QStringLiteral("tag"));
        auto *remove = full.findChild<QToolButton *>(QStringLiteral("chipRemove"));
        QVERIFY(remove);
        QCOMPARE(symbols::symbolOf(remove), QStringLiteral("xmark"));
        QCOMPARE(remove->toolTip(), QStringLiteral("外す"));
        QCOMPARE(remove->accessibleName(), QStringLiteral("外す"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(removed, 1);
    }

    void flowLayoutPlacesItsChildren()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 6);
        QList<QWidget *> children;
        for (int i = 0; i < 3; ++i) {
            auto *child = new QWidget;
            child->setFixedSize(40, 20);
            flow->addWidget(child);
            children.append(child);
        }
        // At 100, 40 + 6 + 40 = 86 fits and the third wraps: 20 + 6 + 20 = 46; at 200 all three
        // (132) fit in one row of 20.
        QCOMPARE(flow->heightForWidth(100), 46);
        QCOMPARE(flow->heightForWidth(200), 20);
        host.resize(100, 46);
        host.show();
        // The layout is applied once shown, so the test polls: the wrapped child sits at y 20 + 6
        // = 26, the second at x 40 + 6 = 46.
        QTRY_COMPARE(children[2]->pos(), QPoint(0, 26));
        QCOMPARE(children[1]->pos(), QPoint(46, 0));
        // A parent in a column gets the height the rows need.
        QWidget column;
        auto *tags = new QWidget(&column);
        auto *tagFlow = new FlowLayout(tags, 6);
        for (const char *name : {"営業", "定例", "採用", "振り返り", "予算"})
            tagFlow->addWidget(new Chip(QString::fromUtf8(name)));
        column.resize(120, 300);
        // The tags widget is given just the height its layout asks for at 120 px.
        tags->setGeometry(0, 0, 120, tagFlow->heightForWidth(120));
        column.show();
        for (QWidget *chip : tags->findChildren<Chip *>())
            QVERIFY(tags->rect().contains(chip->geometry()) || chip->width() > 120);
    }

    // A tag wider than its row is cut at the row's edge; its remove button stays.
    void flowLayoutCutsAWideChip()
    {
        QWidget row;
        auto *flow = new FlowLayout(&row, 6);
        auto *folder = new QWidget;
        folder->setFixedSize(60, 20);
        flow->addWidget(folder);
        // A chip of "#" and 80 copies of one character, far wider than 300 px.
        const QString tag = QStringLiteral("#") + QString(80, QChar(0x55b6));
        int removed = 0;
        auto *chip = new Chip(tag, QString(), [&] { ++removed; });
        flow->addWidget(chip);
        auto *field = new QWidget;
        field->setFixedSize(106, 20);
        flow->addWidget(field);
        // The row asks for no more than its widest fixed item.
        QCOMPARE(flow->minimumSize().width(), 106);
        row.resize(300, flow->heightForWidth(300));
        row.show();
        // The chip gets a row of its own and is narrowed to the full width, 300.
        QTRY_COMPARE(chip->width(), 300);
        QVERIFY(chip->isCut());
        // Once cut, the tooltip carries the whole tag as plain text, while text() still returns it
        // unshortened.
        QCOMPARE(chip->toolTip(), Qt::convertFromPlainText(tag));
        QCOMPARE(chip->text(), tag);
        auto *remove = chip->findChild<QToolButton *>(QStringLiteral("chipRemove"));
        // The remove button stays inside the row, so it can still be clicked.
        QVERIFY(row.rect().contains(QRect(remove->mapTo(&row, QPoint(0, 0)), remove->size())));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(removed, 1);
        // Given room, it shows whole again.
        row.resize(2000, flow->heightForWidth(2000));
        QTRY_VERIFY(!chip->isCut());
        // Shown whole again, the chip drops its tooltip.
        QCOMPARE(chip->toolTip(), QString());
    }

    // A run without a break wraps anywhere; the label stays selectable.
    void wrapLabelWrapsAnywhere()
    {
        const QString run = QStringLiteral("https://example.com/") + QString(280, u'x');
        WrapLabel label(run);
        label.setSelectable(true);
        // A 300-character run without spaces still asks for less than 60 px, because it may wrap
        // at any character.
        QVERIFY(label.minimumSizeHint().width() < 60);
        const int oneLine = label.heightForWidth(100000);
        // At 200 px it takes more than five lines of the one-line height.
        QVERIFY(label.heightForWidth(200) > 5 * oneLine);
        label.resize(200, label.heightForWidth(200));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // Something is painted on the lower lines too: the text wrapped.
        const QImage picture = label.grab().toImage();
        bool inked = false;
        for (int x = 0; x < picture.width() && !inked; ++x)
            inked = picture.pixelColor(x, label.height() - oneLine / 2).lightness() < 128;
        QVERIFY(inked);

        // A drag from the first line to the end of the second selects part of the run, starting at
        // its beginning.
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, oneLine / 2));
        QTest::mouseMove(&label, QPoint(199, oneLine + oneLine / 2));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(199, oneLine + oneLine / 2));
        QVERIFY(label.selectedText().startsWith(QStringLiteral("https://example.com/xx")));
        QVERIFY(label.selectedText().size() < run.size());
        QApplication::clipboard()->clear();
        QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+C copies exactly the selection.
        QCOMPARE(QApplication::clipboard()->text(), label.selectedText());
    }

    void tabStrip()
    {
        TabStrip strip;
        strip.setItems({{0, QStringLiteral("要約")}, {1, QStringLiteral("文字起こし")}, {2, QStringLiteral("メモ")}});
        strip.show();
        QSignalSpy changed(&strip, &TabStrip::currentChanged);
        // Each tab is found as tab plus the id given in setItems.
        auto *memo = strip.findChild<QAbstractButton *>(QStringLiteral("tab2"));
        QVERIFY(memo);
        QTest::mouseClick(memo, Qt::LeftButton);
        QCOMPARE(strip.current(), 2);
        // One click changes the current tab and emits currentChanged once; only the clicked tab is
        // checked.
        QCOMPARE(changed.size(), 1);
        QVERIFY(memo->isChecked());
        QVERIFY(!strip.findChild<QAbstractButton *>(QStringLiteral("tab0"))->isChecked());
        // The tabs sit at the left.
        QVERIFY(strip.findChild<QAbstractButton *>(QStringLiteral("tab0"))->x() < 5);
    }

    void levelMeterPaintsItsBars()
    {
        LevelMeter meter;
        meter.resize(meter.sizeHint());
        // A level set before the widget is shown is taken at once, so the bars can be grabbed
        // straight away.
        meter.setLevel(1.0f); // not shown yet: no glide
        const QColor window = meter.palette().color(QPalette::Window);
        // Bars are 8 px apart; x i × 8 + 2 and y 9 fall inside bar i.
        auto barCentre = [](int i) { return QPoint(i * 8 + 2, 9); };
        QVERIFY(near(pixelAt(meter, barCentre(23)), accentRed()));
        // Lit lower bars are black at 191 (0.75 × 255) over the window colour; bar 23 at full
        // level is accent red.
        QVERIFY(near(pixelAt(meter, barCentre(0)), over(QColor(0, 0, 0, 191), window)));
        meter.show();
        meter.setLevel(0.5f);
        // Once shown, a new level glides, so the test waits for the shown level to reach 0.5.
        QTRY_COMPARE(meter.shownLevel(), 0.5f);
        QVERIFY(near(pixelAt(meter, barCentre(11)), over(QColor(0, 0, 0, 191), window)));
        // At 0.5 bars 0 to 11 stay lit and bars from 12 are unlit, black at 26 (about 0.1 × 255).
        QVERIFY(near(pixelAt(meter, barCentre(12)), over(QColor(0, 0, 0, 26), window)));
        QVERIFY(near(pixelAt(meter, barCentre(23)), over(QColor(0, 0, 0, 26), window)));
    }

    void recordAndInkButtons()
    {
        QWidget host;
        auto *record = new QPushButton(QStringLiteral("録音を始める"), &host);
        RecordButtonStyle::apply(record, true);
        auto *ink = new QPushButton(QStringLiteral("要約する"), &host);
        InkButtonStyle::apply(ink);
        ink->move(0, 60);
        host.resize(300, 120);
        host.show();
        const QColor window = host.palette().color(QPalette::Window);
        // Sample inside the capsule's padding, left of the label.
        const QPoint recordPad(record->height() / 2, 4);
        QVERIFY(near(pixelAt(*record, recordPad), accentRed()));
        record->setDown(true);
        QColor pressedRed = accentRed();
        pressedRed.setAlphaF(0.8f);
        // Held down, the red fill drops to 0.8 opacity over the window.
        QVERIFY(near(pixelAt(*record, recordPad), over(pressedRed, window)));
        // The padding given with true is 9 above and below, so the height is the font's height + 9
        // + 9.
        QCOMPARE(record->sizeHint().height(), QFontMetrics(record->font()).height() + 18);

        const QPoint inkPad(ink->height() / 2, 4);
        QVERIFY(near(pixelAt(*ink, inkPad), QColor(26, 26, 26)));
        ink->setEnabled(false);
        // Disabled, the grey fill is at 102 (0.4 × 255); held down it is at 191 (0.75 × 255).
        QVERIFY(near(pixelAt(*ink, inkPad), over(QColor(26, 26, 26, 102), window)));
        ink->setEnabled(true);
        ink->setDown(true);
        QVERIFY(near(pixelAt(*ink, inkPad), over(QColor(26, 26, 26, 191), window)));
        ink->setDown(false);
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        // In dark the enabled ink button fills white.
        QVERIFY(near(pixelAt(*ink, inkPad), Qt::white));
    }

    void symbolsFollowTheAppearance()
    {
        QToolButton button;
        symbols::setSymbol(&button, QStringLiteral("play.circle.fill"), 16);
        QCOMPARE(symbols::symbolOf(&button), QStringLiteral("play.circle.fill"));
        // The lowest grey value among fully opaque icon pixels; 255 when the icon has none.
        auto darkest = [&] {
            const QImage img = button.icon().pixmap(16).toImage();
            int value = 255;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) == 255)
                        value = std::min(value, qGray(img.pixel(x, y)));
            return value;
        };
        QCOMPARE(darkest(), 0); // black on light
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        // The icon is redrawn after the appearance changes, so the test polls for white.
        QTRY_COMPARE(darkest(), 255); // white on dark
        symbols::setSymbol(&button, QStringLiteral("pause.circle.fill"), 16);
        // Setting another symbol replaces the recorded one.
        QCOMPARE(symbols::symbolOf(&button), QStringLiteral("pause.circle.fill"));
    }

    // Controls drawn with a style sheet take the new colours when the
    // desktop switches between light and dark while the program runs.
    void styledControlsFollowTheAppearance()
    {
        // Installs the program's style on the application, so the player bar is drawn with it.
        style::setUpApplicationLook(*qApp);
        auto log = std::make_shared<test::FakeLog>();
        Player player(test::fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        PlayerBar bar(&player);
        bar.resize(700, 48);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto *speed = bar.findChild<QToolButton *>(QStringLiteral("playerSpeed"));
        QVERIFY(speed);
        for (const auto &[scheme, text] : {std::pair{ColorScheme::Dark, QColor(Qt::white)}, std::pair{ColorScheme::Light, QColor(Qt::black)}}) {
            Appearance::instance().setColorScheme(scheme);
            // Lets the scheme change reach the widgets before the grab.
            QApplication::processEvents();
            const QImage shot = speed->grab().toImage();
            QCOMPARE(speed->palette().color(QPalette::ButtonText), Appearance::palette(scheme).color(QPalette::ButtonText));
            // More than five pixels within 60 of the expected text colour show the label was drawn
            // in the new colour, not only that the palette changed.
            QVERIFY2(pixelsNear(shot, shot.rect(), text, 60) > 5,
                     scheme == ColorScheme::Dark ? "\"1×\" is not light on dark" : "\"1×\" is not dark on light");
        }
    }

    void playerBar()
    {
        auto log = std::make_shared<test::FakeLog>();
        Player player(test::fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        PlayerBar bar(&player);
        bar.resize(700, 48);
        bar.show();
        auto *play = bar.findChild<QToolButton *>(QStringLiteral("playerPlay"));
        auto *slider = bar.findChild<QSlider *>(QStringLiteral("playerSlider"));
        auto *elapsed = bar.findChild<QLabel *>(QStringLiteral("playerElapsed"));
        auto *length = bar.findChild<QLabel *>(QStringLiteral("playerDuration"));
        auto *speed = bar.findChild<QToolButton *>(QStringLiteral("playerSpeed"));
        QVERIFY(play && slider && elapsed && length && speed);
        // The fake audio lasts 100 s, shown as 1:40; the slider counts 1000 steps per second.
        QCOMPARE(length->text(), QStringLiteral("1:40"));
        QCOMPARE(slider->maximum(), 100000);
        QCOMPARE(bar.findChild<QToolButton *>(QStringLiteral("playerBack"))->toolTip(), QStringLiteral("15秒戻る"));
        QCOMPARE(bar.findChild<QToolButton *>(QStringLiteral("playerForward"))->toolTip(), QStringLiteral("15秒進む"));

        QCOMPARE(symbols::symbolOf(play), QStringLiteral("play.circle.fill"));
        QCOMPARE(play->toolTip(), QStringLiteral("聞く"));
        QTest::mouseClick(play, Qt::LeftButton);
        // The play button toggles playback and swaps between the play and pause symbols and their
        // tooltips.
        QVERIFY(player.playing());
        QCOMPARE(symbols::symbolOf(play), QStringLiteral("pause.circle.fill"));
        QCOMPARE(play->toolTip(), QStringLiteral("止める"));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(!player.playing());

        // A click on the groove goes there at once, without starting.
        log->calls.clear();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        // A click at three quarters of the groove seeks to about 75 s, within 3 s, with a single
        // seek and playback still stopped.
        QVERIFY2(std::abs(player.current() - 75.0) < 3.0, qPrintable(QString::number(player.current())));
        QCOMPARE(log->calls.filter(QStringLiteral("seek")).size(), 1);
        QVERIFY(!player.playing());

        // A drag moves the player once, on release; meanwhile the time follows the thumb.
        log->calls.clear();
        // While the thumb is held, positions only update the time label: 30000 of 100000 is 30 s
        // of 100 s, shown as 0:30, and no seek is made.
        slider->setSliderDown(true);
        slider->setSliderPosition(20000);
        slider->setSliderPosition(30000);
        QCOMPARE(elapsed->text(), QStringLiteral("0:30"));
        QVERIFY(log->calls.isEmpty());
        slider->setSliderDown(false);
        // Letting go makes exactly one seek, to the last position.
        QCOMPARE(log->calls, QStringList{QStringLiteral("seek 30")});
        QCOMPARE(player.current(), 30.0);

        QTest::mouseClick(bar.findChild<QToolButton *>(QStringLiteral("playerBack")), Qt::LeftButton);
        // Back goes 15 s from 30 s to 15 s.
        QCOMPARE(player.current(), 15.0);

        // The speed menu: the label follows at once; the chosen entry has the check mark.
        QCOMPARE(speed->text(), QStringLiteral("1×"));
        auto *menu = speed->menu();
        // The menu's entries are built or refreshed on aboutToShow, so the test emits it before
        // looking for the 1.5× entry.
        emit menu->aboutToShow();
        menu->findChild<QAction *>(QStringLiteral("speed 1.5×"))->trigger();
        QCOMPARE(player.rate(), 1.5f);
        QCOMPARE(speed->text(), QStringLiteral("1.5×"));
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            QCOMPARE(a->property("symbol").toString() == QLatin1String("checkmark"), a->text() == QStringLiteral("1.5×"));
        QVERIFY(!player.playing());
    }

    void transcriptView()
    {
        TranscriptView view;
        QList<double> seeks;
        view.setOnSeek([&](double s) { seeks.append(s); });
        // Four lines: two speaker turns, a timed paragraph past an hour of minutes, and an untimed
        // line; the bold tags are text, not markup.
        view.setText(QStringLiteral("[00:05] 自分：<b>こんにちは</b>\n[01:10] 田中：はい\n[75:00] 段落\n時刻なし。"));
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.rowCount(), 4);
        // Shown as written, never as markup.
        view.selectAll();
        // Selection covers only the texts: no times, no names, and the markup is kept literally.
        QCOMPARE(view.selectedText(), QStringLiteral("<b>こんにちは</b>\nはい\n段落\n時刻なし。"));
        view.clearSelection();

        // The other side's name is red, one's own is not.
        QImage shot = view.viewport()->grab().toImage();
        const QRect own = view.rowRect(0), other = view.rowRect(1);
        QCOMPARE(pixelsNear(shot, own, accentRed(), 60), 0);
        // Pixels near accent red are counted in each row: none for one's own name, more than ten
        // for the other side's.
        QVERIFY(pixelsNear(shot, other, accentRed(), 60) > 10);

        // A time pressed plays from there; its help text is plain.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.anchorRect(1).center());
        // Anchor 1 is [01:10], so 70 s; anchor 2 is [75:00], 75 × 60 = 4500 s, with no wrapping
        // into hours.
        QCOMPARE(seeks, QList<double>{70.0});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.anchorRect(2).center());
        QCOMPARE(seeks, (QList<double>{70.0, 4500.0}));
        // The untimed line has no time to press.
        QVERIFY(!view.anchorRect(3).isValid());
        QHelpEvent help(QEvent::ToolTip, view.anchorRect(1).center(), view.viewport()->mapToGlobal(view.anchorRect(1).center()));
        QApplication::sendEvent(view.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tooltip is the plain string converted, so no markup of its own is passed through.
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(QStringLiteral("ここから聞く")));
        QToolTip::hideText();

        // From the keyboard: Tab reaches the first time, Return plays it; on to the next.
        view.activateWindow();
        view.setFocus();
        // Tab from the view reaches the first time, 5 s; the next Tab goes on to the second, 70 s.
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(seeks, (QList<double>{70.0, 4500.0, 5.0}));
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(seeks, (QList<double>{70.0, 4500.0, 5.0, 70.0}));

        // Names follow the appearance.
        auto ownNamePixels = [&](const QColor &colour) {
            const QImage image = view.viewport()->grab().toImage();
            // Only the top half of row 0, where the name is drawn.
            return pixelsNear(image, view.rowRect(0).adjusted(0, 0, 0, -view.rowRect(0).height() / 2), colour, 40);
        };
        QVERIFY(ownNamePixels(Qt::black) > 0);
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        QTRY_VERIFY(ownNamePixels(Qt::white) > 0);
    }

    // A screen reader reads what is in sight of a transcript or a summary,
    // with the speakers, times and list markers, and follows the scrolling.
    void readingViewsSpeak()
    {
        QString said;
        // 300 turns alternating between the two speakers, turn i at i seconds: i / 60 minutes and
        // i % 60 seconds padded to two digits.
        for (int i = 0; i < 300; ++i)
            said += QStringLiteral("[%1:%2] %3：%4番目の発言です。\n")
                        .arg(i / 60)
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 2 ? QStringLiteral("田中") : QStringLiteral("自分"))
                        .arg(i);
        TranscriptView transcript;
        transcript.setAccessibleName(QStringLiteral("文字起こし"));
        transcript.setText(said);
        MarkdownText summary;
        summary.setText(QStringLiteral("## 要点\n- 予算は **5%** 増\n12) 資料を送る"));
        for (QWidget *w : {static_cast<QWidget *>(&transcript), static_cast<QWidget *>(&summary)}) {
            w->resize(500, 300);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }

        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&transcript);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::Document);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("文字起こし"));
        QVERIFY(reader->state().readOnly);
        QString value = reader->text(QAccessible::Value);
        // The screen reader gets name, two spaces, an unpadded m:ss time and the text, for the
        // rows in sight only: the last turn is absent.
        QVERIFY2(value.startsWith(QStringLiteral("自分  0:00 0番目の発言です。\n田中  0:01 1番目の発言です。")), qPrintable(value));
        QVERIFY(!value.contains(QStringLiteral("299番目")));
        QAccessibleTextInterface *text = reader->textInterface();
        QVERIFY(text);
        // The text interface's length and full text match the Value string.
        QCOMPARE(text->characterCount(), int(value.size()));
        QCOMPARE(text->text(0, text->characterCount()), value);

        // Sent to the end with the End key, it reads the last turns.
        transcript.activateWindow();
        transcript.setFocus();
        QTest::keyClick(&transcript, Qt::Key_End);
        QApplication::processEvents();
        value = reader->text(QAccessible::Value);
        // After End the readable text follows the scroll: it ends with the last turn and no longer
        // has the first.
        QVERIFY2(value.endsWith(QStringLiteral("田中  4:59 299番目の発言です。")), qPrintable(value.right(200)));
        QVERIFY(!value.contains(QStringLiteral("自分  0:00")));

        const QString read = QAccessible::queryAccessibleInterface(&summary)->text(QAccessible::Value);
        // Heading marks, the bullet's dash and bold marks are dropped, while the 12) marker stays.
        QCOMPARE(read, QStringLiteral("要点\n予算は 5% 増\n12) 資料を送る"));
    }

    // A selection is on the turns' texts only: names and times are neither
    // selected nor copied, and turns copy one a line.
    void transcriptSelectionCopies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("fromOffset");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toOffset");
        QTest::addColumn<QString>("copied");
        // Offsets count within each turn's text only; for example, offsets 3 to 6 of 来週の予定を決めます
        // are 予定を.
        const QString turns = QStringLiteral("[00:05] 自分：来週の予定を決めます\n[01:10] 田中：はい、お願いします\n[02:00] 自分：では月曜に\n");
        QTest::newRow("inside one turn") << turns << 0 << 3 << 0 << 6 << QStringLiteral("予定を");
        QTest::newRow("across three turns") << turns << 0 << 3 << 2 << 2 << QStringLiteral("予定を決めます\nはい、お願いします\nでは");
        // A drag upwards copies the same as the reverse drag: from offset 3 of row 1 to offset 2
        // of row 2.
        QTest::newRow("upwards") << turns << 2 << 2 << 1 << 3 << QStringLiteral("お願いします\nでは");
        QTest::newRow("whole turns") << turns << 0 << 0 << 2 << 5 << QStringLiteral("来週の予定を決めます\nはい、お願いします\nでは月曜に");
        QTest::newRow("timed paragraphs") << QStringLiteral("[00:00] 本日の議題です\n[75:00] 最後の確認です\n") << 0 << 3 << 1 << 2
                                          << QStringLiteral("議題です\n最後");
        // The untimed sentences form more than one row; the expected copy puts the row break after
        // the third sentence.
        QTest::newRow("untimed sentences") << QStringLiteral("一つ目。二つ目。三つ目。四つ目。") << 0 << 2 << 1 << 2
                                           << QStringLiteral("目。二つ目。三つ目。\n四つ");
    }

    void transcriptSelectionCopies()
    {
        QFETCH(QString, text);
        QFETCH(int, fromRow);
        QFETCH(int, fromOffset);
        QFETCH(int, toRow);
        QFETCH(int, toOffset);
        QFETCH(QString, copied);
        // On its own, and fitted into a scrolled page below other rows, as the
        // recording page shows it.
        for (const bool fitted : {false, true}) {
            QScrollArea page;
            page.setWidgetResizable(true);
            auto *column = new QWidget;
            auto *rows = new QVBoxLayout(column);
            rows->addWidget(new QLabel(QStringLiteral("見出し")));
            auto *view = new TranscriptView;
            view->setFitToText(fitted);
            rows->addWidget(view);
            page.setWidget(column);
            QList<double> seeks;
            view->setOnSeek([&](double s) { seeks.append(s); });
            view->setText(text);
            page.resize(540, 420);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.activateWindow();
            view->setFocus();
            QApplication::clipboard()->clear();
            drag(*view, at(*view, fromRow, fromOffset), at(*view, toRow, toOffset));
            QTest::keySequence(view, QKeySequence::Copy);
            QCOMPARE(QApplication::clipboard()->text(), copied);
            // Dragging across the times selects; it must not seek.
            QVERIFY(seeks.isEmpty());
        }
    }

    void transcriptSelectionSkipsNamesAndTimes()
    {
        TranscriptView view;
        view.setText(QStringLiteral("[00:05] 自分：来週の予定\n[01:10] 田中：はい\n"));
        view.resize(520, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        // From the first speaker's name to the second one's time: only the texts.
        const QRect name = view.rowRect(0);
        // Starting on the name and ending on the next time selects row 0's whole text and the
        // break after it, but nothing of row 1.
        drag(view, QPoint(name.left() + 4, name.top() + 4), view.anchorRect(1).center());
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("来週の予定\n"));
        // From the keyboard: a click places the start, Shift and the arrows move the end.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(view, 0, 3));
        // From offset 3, Shift+End reaches the end of row 0; one Shift+Right crosses the break,
        // two more take はい.
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("予定\nはい"));
        // Up and Left move the end to offset 1 of row 0, before the start at 3, so the selection
        // turns round and holds 週の.
        QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("週の")); // back above the start
        // Everything: the texts one a line, nothing else.
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QTest::keySequence(&view, QKeySequence::Copy);
        // Select All copies every text, one a line, with no trailing break.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("来週の予定\nはい"));
    }

    void markdownLinksAndImages()
    {
        LinkSink sink;
        // The schemes the text uses go to the sink, so clicks never reach the desktop.
        for (const char *scheme : {"https", "http", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
        MarkdownText view;
        view.setText(QStringLiteral("# 要約\n- [x] [資料](https://example.com/doc) を共有\n"
                                    "[危ない](file:///etc/passwd) ![図](https://example.com/x.png) <img src=\"y.png\">"));
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectAll();
        // Heading marks and the task box are dropped, links show their text, the Markdown image
        // shows its alt text, and the raw img tag stays as literal text.
        QCOMPARE(view.selectedText(), QStringLiteral("要約\n資料 を共有\n危ない 図 <img src=\"y.png\">"));
        QVERIFY(view.anchorRect(1).isValid());
        QVERIFY(!view.anchorRect(2).isValid()); // a file address is no link
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.anchorRect(1).center());
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/doc"))});
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at(view, 2, 1));
        // A click on the file link's text opens nothing.
        QCOMPARE(sink.opened.size(), 1);
        for (const char *scheme : {"https", "http", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

        // Fitting its text: as tall as the text, growing with it.
        MarkdownText fitted;
        fitted.setFitToText(true);
        fitted.resize(400, 10);
        fitted.setText(QStringLiteral("一行"));
        fitted.show();
        const int one = fitted.height();
        fitted.setText(QStringLiteral("一行\n二行\n三行"));
        // A fitted view's height follows its text: three lines make it more than twice the
        // one-line height.
        QTRY_VERIFY(fitted.height() > one * 2);
    }

    // A link's help text is its address as plain text: no picture in it is
    // loaded, no file (a FIFO would hang, /dev/zero would exhaust memory) is
    // read, and an ampersand shows as itself.
    void linkToolTipsArePlainText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        fifoDir.reset(new QTemporaryDir);
        const QString fifo = fifoDir->filePath(QStringLiteral("pipe"));
        // A FIFO whose reading would block; the test later proves nothing opened it.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The img tag is inside the address, escaped in the angle-bracket link form, so only the
        // tooltip could treat it as a picture.
        QTest::newRow("picture of /dev/zero in the address")
            << QStringLiteral("[見る](<https://example.com/\\<img src=\"/dev/zero\"\\>>)")
            << QStringLiteral("https://example.com/<img src=\"/dev/zero\">") << QStringLiteral("見る");
        QTest::newRow("picture of a FIFO in the address")
            << QStringLiteral("[見る](<https://example.com/\\<img src=\"%1\"\\>>)").arg(fifo)
            << QStringLiteral("https://example.com/<img src=\"%1\">").arg(fifo) << QStringLiteral("見る");
        QTest::newRow("picture in the link's text")
            << QStringLiteral("[<img src=\"%1\">](https://example.com/a)").arg(fifo) << QStringLiteral("https://example.com/a")
            << QStringLiteral("<img src=\"%1\">").arg(fifo);
        // The ampersand must reach the tooltip as a character, not start an entity.
        QTest::newRow("ampersand") << QStringLiteral("[AT&T](https://example.com/?q=AT&T)")
                                   << QStringLiteral("https://example.com/?q=AT&T") << QStringLiteral("AT&T");
    }

    void linkToolTipsArePlainText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        MarkdownText view;
        view.setText(markdown);
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectAll();
        // The link's shown text is plain, even when it is an img tag.
        QCOMPARE(view.selectedText(), shown);
        const QPoint link = view.anchorRect(0).center();
        QHelpEvent help(QEvent::ToolTip, link, view.viewport()->mapToGlobal(link));
        QApplication::sendEvent(view.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(address, Qt::WhiteSpaceNormal));
        // The visible tooltip window, found by Qt's tooltip class name; its HTML rendered back to
        // plain text must equal the address, so no tag inside took effect.
        auto *label = qobject_cast<QLabel *>(QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    return w;
            return static_cast<QWidget *>(nullptr);
        }());
        QVERIFY(label);
        QTextDocument rendered;
        rendered.setHtml(label->text());
        QCOMPARE(rendered.toPlainText(), address);
        // Nobody holds the FIFO open for reading.
        const QString fifo = fifoDir->filePath(QStringLiteral("pipe"));
        // Opening a FIFO for writing without blocking fails when no process has it open for
        // reading, so -1 shows the tooltip never read it.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        QCOMPARE(fd, -1);
        QToolTip::hideText();
    }

    // A meeting taller than a widget may be, in a scrolled page: its first
    // and its last turn can be reached, seen and played.
    void transcriptTallerThanAWidget()
    {
        QString text;
        // 200000 turns, each at i seconds, so a turn's row number is also the time its anchor
        // seeks to.
        const int turns = 200000;
        for (int i = 0; i < turns; ++i)
            text += QStringLiteral("[%1:%2] 自分：発言%3です。来週までに見積もりと予定表を送りますね、よろしくお願いします。資料は共有フォルダに置きました\n")
                        .arg(i / 60)
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i);
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *title = new QLabel(QStringLiteral("見出し"));
        column->addWidget(title);
        auto *view = new TranscriptView;
        view->setFitToText(true);
        view->setText(text);
        column->addWidget(view);
        area.setWidget(page);
        area.resize(360, 600);
        QList<double> seeks;
        view->setOnSeek([&](double s) { seeks.append(s); });
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The fitted content is taller than QWIDGETSIZE_MAX, the most any widget may be.
        QVERIFY(view->contentHeight() > QWIDGETSIZE_MAX);
        QScrollBar *bar = area.verticalScrollBar();
        // The wheel over the text is left to the page (which a real wheel then scrolls).
        const QPoint middle = view->visibleRegion().boundingRect().center();
        QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        // The view does not accept the wheel, so it passes on to the scroll area around it.
        QVERIFY(!wheel.isAccepted());
        const struct {
            int value;
            int row;
        } places[] = {{0, 0}, {bar->maximum(), turns - 1}};
        for (const auto &place : places) {
            bar->setValue(place.value);
            QApplication::processEvents();
            // The first jump lays out rows and may change the height, so the second jump finds the
            // real end.
            bar->setValue(place.value == 0 ? 0 : bar->maximum()); // the height settles once rows are laid out
            QApplication::processEvents();
            const QRect seen = view->visibleRegion().boundingRect();
            const QRect row = view->rowRect(place.row);
            QVERIFY2(seen.contains(row), qPrintable(QStringLiteral("row %1 at %2, seen %3..%4").arg(place.row).arg(row.top()).arg(seen.top()).arg(seen.bottom())));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->anchorRect(place.row).center());
            // Pressing the row's time seeks to its row number: 199999 s for the last turn.
            QCOMPARE(seeks.last(), double(place.row));
        }

        // Turned with the wheel, the page shows on screen what its rows are
        // at each step, nothing left over from before.
        bar->setValue(bar->maximum() / 2);
        QTest::qWait(50);
        for (int step = 0; step < 4; ++step) {
            const QPoint inside = area.viewport()->rect().center();
            QWheelEvent turn(inside, area.viewport()->mapToGlobal(inside), {}, QPoint(0, -120), Qt::NoButton, {},
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(area.viewport(), &turn);
            QTest::qWait(50);
            // What the window shows and a fresh render of it must be the same image after each
            // wheel step, so no stale rows remain on screen.
            const QImage shown = area.screen()->grabWindow(area.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage drawn = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), drawn.size());
            QVERIFY2(shown == drawn, qPrintable(QStringLiteral("step %1: the screen differs from the rows").arg(step)));
        }
    }

    // A line of a million characters is shown in pieces (so no single layout
    // stalls the window) but copies whole, with no break between the pieces.
    void veryLongLinesCopyWhole_data()
    {
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("copied");
        QString words;
        // Words are added until the line holds at least a million characters.
        for (int i = 0; words.size() < 1'000'000; ++i)
            words += QStringLiteral("見積もりを送ります、") + QString::number(i);
        const QString run(30000, u'あ');
        QTest::newRow("speaker turn") << false << QStringLiteral("[00:01] 自分：") + words << words;
        // The expected copy of the unbroken run has 。 after it.
        QTest::newRow("untimed line, no break opportunity") << false << run << run + u'。';
        QTest::newRow("summary paragraph") << true << QStringLiteral("前の行\n") + words + QStringLiteral("\n次の行")
                                           << QStringLiteral("前の行\n") + words + QStringLiteral("\n次の行");
        // The bullet's dash and bold marks are dropped from the copy.
        QTest::newRow("summary bullet") << true << QStringLiteral("- **大事**") + run << QStringLiteral("大事") + run;
    }

    void veryLongLinesCopyWhole()
    {
        QFETCH(bool, markdown);
        QFETCH(QString, text);
        QFETCH(QString, copied);
        std::unique_ptr<ReadingView> view;
        if (markdown) {
            auto *summary = new MarkdownText;
            summary->setText(text);
            view.reset(summary);
        } else {
            auto *transcript = new TranscriptView;
            transcript->setText(text);
            view.reset(transcript);
        }
        view->resize(500, 400);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // More than three rows for at most three lines of text shows that a long line was split
        // into pieces.
        QVERIFY(view->rowCount() > 3);
        view->setFocus();
        QTest::keySequence(view.get(), QKeySequence::SelectAll);
        QTest::keySequence(view.get(), QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // A line without a break opportunity wraps anywhere: no view asks for
    // more width than it is given.
    void unbrokenLinesWrap()
    {
        const QString run = QString(300, u'あ');
        const QString latin = QString(300, u'x');
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *summary = new MarkdownText;
        summary->setFitToText(true);
        summary->setText(QStringLiteral("## 見出し\n") + latin + u'\n' + run);
        auto *transcript = new TranscriptView;
        transcript->setFitToText(true);
        transcript->setText(QStringLiteral("[00:01] 自分：") + latin + QStringLiteral("\n[00:02] ") + run);
        column->addWidget(summary);
        column->addWidget(transcript);
        // No view asks for 400 px or more, however long its unbroken lines.
        QVERIFY(window.minimumSizeHint().width() < 400);
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Row 0 of the summary is the heading; rows 1 and 2 hold the two runs, and transcript rows
        // 0 and 1 hold the two turns.
        const QList<QPair<ReadingView *, int>> rows{{summary, 1}, {summary, 2}, {transcript, 0}, {transcript, 1}};
        for (const auto &[view, row] : rows) {
            QVERIFY(view->width() <= 400);
            const QRect end = view->cursorRect(row, 300);
            QVERIFY2(end.right() <= view->viewport()->width(), qPrintable(QString::number(end.right())));
            // The end of each 300-character run stays inside the viewport and lies below the first
            // character's line, so the row wrapped.
            QVERIFY(end.top() > view->cursorRect(row, 0).bottom()); // on a later line
        }
    }

    void emptyCard()
    {
        auto *action = new QPushButton(QStringLiteral("文字起こしする"));
        EmptyCard card(QStringLiteral("waveform"), QStringLiteral("まだ文字起こしがありません"),
                       QStringLiteral("<i>録音</i>から文字を起こします"), action);
        card.show();
        QCOMPARE(symbols::symbolOf(card.findChild<QLabel *>(QStringLiteral("emptyCardSymbol"))),
                 QStringLiteral("waveform"));
        auto *message = card.findChild<QLabel *>(QStringLiteral("emptyCardMessage"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        // The action button given to the card is put into the card as its child.
        QCOMPARE(action->parentWidget(), &card);
        // The message is the secondary colour of the current appearance.
        QCOMPARE(message->palette().color(QPalette::WindowText), secondaryText(card.palette()));
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        // The secondary colour changes with the appearance; in dark it is white in RGB, its alpha
        // not compared.
        QTRY_COMPARE(message->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestComponentViews, QApplication)

#include "test_component_views.moc"
