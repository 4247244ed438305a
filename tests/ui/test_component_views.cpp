#include "test_env.h"

#include "ui/components/appearance.h"
#include "ui/components/button_styles.h"
#include "ui/components/chip.h"
#include "ui/components/colors.h"
#include "ui/components/empty_card.h"
#include "ui/components/flow_layout.h"
#include "ui/components/level_meter.h"
#include "ui/components/markdown_text.h"
#include "ui/components/transcript_view.h"
#include "ui/components/player.h"
#include "ui/components/player_bar.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/tab_strip.h"
#include "ui/components/wrap_label.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QMenu>
#include <QSlider>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include "fake_audio.h"

using namespace harklog;

namespace {

// The colour of `fill` at its opacity over `background`.
QColor over(const QColor &fill, const QColor &background)
{
    const qreal a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + background.redF() * (1 - a), fill.greenF() * a + background.greenF() * (1 - a),
                            fill.blueF() * a + background.blueF() * (1 - a));
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor pixelAt(QWidget &w, QPoint p)
{
    return w.grab().toImage().pixelColor(p);
}

// Every run of text in a document with its format.
QList<QTextFragment> fragments(const QTextDocument *doc)
{
    QList<QTextFragment> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append(it.fragment());
    return out;
}

// Clicks the middle of the first occurrence of `text`.
bool clickText(QTextEdit &view, const QString &text)
{
    for (const QTextFragment &f : fragments(view.document()))
        if (const qsizetype at = f.text().indexOf(text); at >= 0) {
            QTextCursor c(view.document());
            c.setPosition(int(f.position() + at + text.size() / 2));
            view.ensureCursorVisible();
            const QRect r = view.cursorRect(c);
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
            return true;
        }
    return false;
}

class LinkSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

class TestComponentViews : public QObject {
    Q_OBJECT
private slots:
    void init() { Appearance::instance().setColorScheme(ColorScheme::Light); }

    void chipParts()
    {
        Chip plain(QStringLiteral("<b>議事録</b>"));
        QVERIFY(!plain.findChild<QToolButton *>(QStringLiteral("chipRemove")));
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("chipSymbol")));
        auto *text = plain.findChild<QLabel *>(QStringLiteral("chipText"));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), QStringLiteral("<b>議事録</b>"));

        int removed = 0;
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
        QCOMPARE(flow->heightForWidth(100), 46);
        QCOMPARE(flow->heightForWidth(200), 20);
        host.resize(100, 46);
        host.show();
        QTRY_COMPARE(children[2]->pos(), QPoint(0, 26));
        QCOMPARE(children[1]->pos(), QPoint(46, 0));
        // A parent in a column gets the height the rows need.
        QWidget column;
        auto *tags = new QWidget(&column);
        auto *tagFlow = new FlowLayout(tags, 6);
        for (const char *name : {"営業", "定例", "採用", "振り返り", "予算"})
            tagFlow->addWidget(new Chip(QString::fromUtf8(name)));
        column.resize(120, 300);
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
        QTRY_COMPARE(chip->width(), 300);
        QVERIFY(chip->isCut());
        QCOMPARE(chip->toolTip(), Qt::convertFromPlainText(tag));
        QCOMPARE(chip->text(), tag);
        auto *remove = chip->findChild<QToolButton *>(QStringLiteral("chipRemove"));
        QVERIFY(row.rect().contains(QRect(remove->mapTo(&row, QPoint(0, 0)), remove->size())));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(removed, 1);
        // Given room, it shows whole again.
        row.resize(2000, flow->heightForWidth(2000));
        QTRY_VERIFY(!chip->isCut());
        QCOMPARE(chip->toolTip(), QString());
    }

    // A run without a break wraps anywhere; the label stays selectable.
    void wrapLabelWrapsAnywhere()
    {
        const QString run = QStringLiteral("https://example.com/") + QString(280, u'x');
        WrapLabel label(run);
        label.setSelectable(true);
        QVERIFY(label.minimumSizeHint().width() < 60);
        const int oneLine = label.heightForWidth(100000);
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

        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, oneLine / 2));
        QTest::mouseMove(&label, QPoint(199, oneLine + oneLine / 2));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(199, oneLine + oneLine / 2));
        QVERIFY(label.selectedText().startsWith(QStringLiteral("https://example.com/xx")));
        QVERIFY(label.selectedText().size() < run.size());
        QApplication::clipboard()->clear();
        QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), label.selectedText());
    }

    void tabStrip()
    {
        TabStrip strip;
        strip.setItems({{0, QStringLiteral("要約")}, {1, QStringLiteral("文字起こし")}, {2, QStringLiteral("メモ")}});
        strip.show();
        QSignalSpy changed(&strip, &TabStrip::currentChanged);
        auto *memo = strip.findChild<QAbstractButton *>(QStringLiteral("tab2"));
        QVERIFY(memo);
        QTest::mouseClick(memo, Qt::LeftButton);
        QCOMPARE(strip.current(), 2);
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
        meter.setLevel(1.0f); // not shown yet: no glide
        const QColor window = meter.palette().color(QPalette::Window);
        auto barCentre = [](int i) { return QPoint(i * 8 + 2, 9); };
        QVERIFY(near(pixelAt(meter, barCentre(23)), accentRed()));
        QVERIFY(near(pixelAt(meter, barCentre(0)), over(QColor(0, 0, 0, 191), window)));
        meter.show();
        meter.setLevel(0.5f);
        QTRY_COMPARE(meter.shownLevel(), 0.5f);
        QVERIFY(near(pixelAt(meter, barCentre(11)), over(QColor(0, 0, 0, 191), window)));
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
        QVERIFY(near(pixelAt(*record, recordPad), over(pressedRed, window)));
        QCOMPARE(record->sizeHint().height(), QFontMetrics(record->font()).height() + 18);

        const QPoint inkPad(ink->height() / 2, 4);
        QVERIFY(near(pixelAt(*ink, inkPad), QColor(26, 26, 26)));
        ink->setEnabled(false);
        QVERIFY(near(pixelAt(*ink, inkPad), over(QColor(26, 26, 26, 102), window)));
        ink->setEnabled(true);
        ink->setDown(true);
        QVERIFY(near(pixelAt(*ink, inkPad), over(QColor(26, 26, 26, 191), window)));
        ink->setDown(false);
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        QVERIFY(near(pixelAt(*ink, inkPad), Qt::white));
    }

    void symbolsFollowTheAppearance()
    {
        QToolButton button;
        symbols::setSymbol(&button, QStringLiteral("play.circle.fill"), 16);
        QCOMPARE(symbols::symbolOf(&button), QStringLiteral("play.circle.fill"));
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
        QTRY_COMPARE(darkest(), 255); // white on dark
        symbols::setSymbol(&button, QStringLiteral("pause.circle.fill"), 16);
        QCOMPARE(symbols::symbolOf(&button), QStringLiteral("pause.circle.fill"));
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
        QCOMPARE(length->text(), QStringLiteral("1:40"));
        QCOMPARE(slider->maximum(), 100000);
        QCOMPARE(bar.findChild<QToolButton *>(QStringLiteral("playerBack"))->toolTip(), QStringLiteral("15秒戻る"));
        QCOMPARE(bar.findChild<QToolButton *>(QStringLiteral("playerForward"))->toolTip(), QStringLiteral("15秒進む"));

        QCOMPARE(symbols::symbolOf(play), QStringLiteral("play.circle.fill"));
        QCOMPARE(play->toolTip(), QStringLiteral("聞く"));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(player.playing());
        QCOMPARE(symbols::symbolOf(play), QStringLiteral("pause.circle.fill"));
        QCOMPARE(play->toolTip(), QStringLiteral("止める"));
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(!player.playing());

        // A click on the groove goes there at once, without starting.
        log->calls.clear();
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        QVERIFY2(std::abs(player.current() - 75.0) < 3.0, qPrintable(QString::number(player.current())));
        QCOMPARE(log->calls.filter(QStringLiteral("seek")).size(), 1);
        QVERIFY(!player.playing());

        // A drag moves the player once, on release; meanwhile the time follows the thumb.
        log->calls.clear();
        slider->setSliderDown(true);
        slider->setSliderPosition(20000);
        slider->setSliderPosition(30000);
        QCOMPARE(elapsed->text(), QStringLiteral("0:30"));
        QVERIFY(log->calls.isEmpty());
        slider->setSliderDown(false);
        QCOMPARE(log->calls, QStringList{QStringLiteral("seek 30")});
        QCOMPARE(player.current(), 30.0);

        QTest::mouseClick(bar.findChild<QToolButton *>(QStringLiteral("playerBack")), Qt::LeftButton);
        QCOMPARE(player.current(), 15.0);

        // The speed menu: the label follows at once; the chosen entry has the check mark.
        QCOMPARE(speed->text(), QStringLiteral("1×"));
        auto *menu = speed->menu();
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
        view.setText(QStringLiteral("[00:05] 自分：<b>こんにちは</b>\n[01:10] 田中：はい\n[75:00] 段落\n時刻なし。"));
        view.resize(500, 400);
        view.show();
        QCOMPARE(view.turns().size(), 4);
        const QString shown = view.document()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("<b>こんにちは</b>"))); // shown as written, never as markup
        QVERIFY(shown.contains(QStringLiteral("1:15:00")));
        for (const QTextFragment &f : fragments(view.document())) {
            if (f.text() == QStringLiteral("自分"))
                QCOMPARE(f.charFormat().foreground().color(), primaryText(view.palette()));
            if (f.text() == QStringLiteral("田中"))
                QCOMPARE(f.charFormat().foreground().color(), accentRed());
            if (f.charFormat().isAnchor())
                QCOMPARE(f.charFormat().toolTip(), QStringLiteral("ここから聞く"));
        }
        QVERIFY(clickText(view, QStringLiteral("1:10")));
        QCOMPARE(seeks, QList<double>{70.0});
        QVERIFY(clickText(view, QStringLiteral("1:15:00")));
        QCOMPARE(seeks, (QList<double>{70.0, 4500.0}));
        // From the keyboard: the first time link, then Return.
        view.activateWindow();
        view.setFocus();
        view.moveCursor(QTextCursor::Start);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(seeks, (QList<double>{70.0, 4500.0, 5.0}));
        // The text is selectable; names follow the appearance.
        QVERIFY(view.textInteractionFlags() & Qt::TextSelectableByMouse);
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        auto ownName = [&] {
            for (const QTextFragment &f : fragments(view.document()))
                if (f.text() == QStringLiteral("自分"))
                    return f.charFormat().foreground().color();
            return QColor();
        };
        QTRY_COMPARE(ownName(), QColor(Qt::white));
    }

    void markdownLinksAndImages()
    {
        LinkSink sink;
        for (const char *scheme : {"https", "http", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
        MarkdownText view;
        view.setText(QStringLiteral("# 要約\n- [x] [資料](https://example.com/doc) を共有\n"
                                    "[危ない](file:///etc/passwd) ![図](https://example.com/x.png) <img src=\"y.png\">"));
        view.resize(500, 300);
        view.show();
        QStringList anchors;
        for (const QTextFragment &f : fragments(view.document())) {
            if (f.charFormat().isAnchor())
                anchors << f.charFormat().anchorHref();
            if (f.charFormat().isImageFormat())
                QVERIFY(f.charFormat().toImageFormat().name().startsWith(QLatin1String("symbol:")));
        }
        QCOMPARE(anchors, QStringList{QStringLiteral("https://example.com/doc")});
        QVERIFY(view.document()->toPlainText().contains(QStringLiteral("<img src=\"y.png\">")));
        QVERIFY(clickText(view, QStringLiteral("資料")));
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/doc"))});
        QVERIFY(clickText(view, QStringLiteral("危ない")));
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
        QTRY_VERIFY(fitted.height() > one * 2);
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
        QCOMPARE(action->parentWidget(), &card);
        // The message is the secondary colour of the current appearance.
        QCOMPARE(message->palette().color(QPalette::WindowText), secondaryText(card.palette()));
        Appearance::instance().setColorScheme(ColorScheme::Dark);
        QTRY_COMPARE(message->palette().color(QPalette::WindowText).rgb(), QColor(Qt::white).rgb());
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestComponentViews, QApplication)

#include "test_component_views.moc"
