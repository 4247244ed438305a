// The recording page inside the real program's window: what it shows never
// makes it wider than the window, its commands stay in reach at any scroll
// position, and its large buttons, small buttons and destructive entry look
// the part. Offscreen, so that sizes are what the window asks for.
#include "test_env.h"
#include "fake_claude.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/slides_file.h"
#include "library/summary_names.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"
#include "ui/components/button_styles.h"
#include "ui/components/chip.h"
#include "ui/components/colors.h"
#include "ui/components/reading_view.h"
#include "ui/components/text_styles.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/page_flows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QCoro/QCoroTimer>

using namespace harklog;

namespace {

// Every test stores its one recording under this id, opens the page on it and waits on its flows
// in cleanup; the id carries the same day and time that store() gives the recording.
const QString kId = QStringLiteral("2025-06-02_103005");
// The narrow case: both widthTable sizes and longTagIsRemovable check that long content fits in a
// window this small.
const QSize kNarrow(900, 700);
const QSize kDefault(1180, 780);

// What one row of the width table puts on the page.
struct Content {
    // Every row gets a short title unless it sets its own; the empty fields below mean store()
    // leaves that part of the recording unset.
    QString title = QStringLiteral("週次定例");
    QStringList tags;
    QString group;
    QStringList attendees;
    QString summary;
    QString slideText;
    // Not stored: widthTable puts it on the page's model after the page is open.
    QString status;
    int tab = DetailModel::SummaryTab;
};

// Appends `piece` until the result holds at least `length` characters, then cuts it to exactly
// `length`; `length` counts characters, not copies. A 23-character piece asked for 80 takes 4
// copies (92) and keeps 80, and "Xq9" asked for 300 is exactly 100 copies.
QString repeated(const QString &piece, int length)
{
    QString out;
    while (out.size() < length)
        out += piece;
    return out.left(length);
}

// One line per turn, stamped from the index as two-digit minutes and seconds with alternating
// speakers; for i = 61 the line starts "[01:01]", is spoken by the other side and is numbered 62.
QString turns(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("[%1:%2] %3：%4件目の話です。予算と日程を確かめます。\n")
                    .arg(i / 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 2 ? QStringLiteral("相手") : QStringLiteral("自分"))
                    .arg(i + 1);
    return text;
}

// Wipes the whole recordings root first, so the library holds only this recording; later tests
// rely on that when they read items().value(0) or count one item. A failing QVERIFY here ends
// store() only, and the calling test goes on with the failure already recorded.
void store(const Content &content, const QString &transcript = QStringLiteral("[00:01] 自分：始めます\n"))
{
    QDir(Library::recordingsRoot()).removeRecursively();
    Recording r;
    r.id = kId;
    r.title = content.title;
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
    r.duration = 600;
    r.audioName = QStringLiteral("audio.wav");
    r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
    if (!content.tags.isEmpty())
        r.tags = content.tags;
    if (!content.attendees.isEmpty())
        r.attendees = content.attendees;
    if (!content.group.isEmpty())
        r.group = content.group;
    // Makes the recording's folder before anything is written into it.
    QDir().mkpath(r.folder());
    QVERIFY(Library::writeInfo(r).ok());
    // An empty transcript writes no transcript file at all.
    if (!transcript.isEmpty())
        QVERIFY(fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")), transcript).ok());
    if (!content.summary.isEmpty())
        QVERIFY(fileio::writeTextAtomically(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), content.summary).ok());
    if (!content.slideText.isEmpty())
        QVERIFY(slides::write(r.folder(), {Slide{QStringLiteral("0001_00075.jpg"), 75, content.slideText}}).ok());
}

// Describes a widget for failure messages: its name, its class, its origin in window coordinates,
// its size and the window's width.
QString where(QWidget *w)
{
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return QStringLiteral("%1 (%2) at %3,%4 size %5x%6 in a window %7 wide")
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
        .arg(at.x())
        .arg(at.y())
        .arg(w->width())
        .arg(w->height())
        .arg(w->window()->width());
}

// `w` is shown and lies wholly inside its window, and so does every shown
// control in it.
void verifyInsideWindow(QWidget *w)
{
    // Null and hidden are both failures here, so a renamed or hidden control fails instead of
    // passing unnoticed.
    QVERIFY2(w, "missing widget");
    QVERIFY2(w->isVisible(), qPrintable(where(w)));
    QWidget *window = w->window();
    QList<QWidget *> all{w};
    all += w->findChildren<QWidget *>();
    for (QWidget *part : std::as_const(all)) {
        // Hidden parts take no room, and parts that are windows of their own, such as popups, have
        // geometry that does not belong to this window.
        if (!part->isVisible() || part->isWindow())
            continue;
        // Each part's rectangle is mapped into window coordinates, so one nested control sticking
        // out past the right edge is enough to fail.
        const QRect r(part->mapTo(window, QPoint(0, 0)), part->size());
        QVERIFY2(window->rect().contains(r), qPrintable(where(part)));
    }
}

// Stands in for the transcriber in controlLooks: it suspends briefly, then always fails, so the
// error reaches the page after the flow has started rather than within the call.
QCoro::Task<Result<TranscriptSegments>> unheard()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return Error{QStringLiteral("test"), 1, QStringLiteral("聞き取れませんでした")};
}

} // namespace

// Each test that opens the program makes a fresh Application in m_app, and cleanup destroys it.
class TestPageLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<Application> m_app;

    // Valid only after openProgram has made m_app.
    MainWindow &window() { return m_app->window(); }

    // The program on the stored recording, its page shown in a window of `size`.
    DetailView *openProgram(QSize size)
    {
        // Replaces any earlier program. The recording must already be stored, because selecting
        // kId is what puts its page in the window.
        m_app = std::make_unique<Application>(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        m_app->show();
        window().resize(size);
        m_app->controller().setSelection(kId);
        // Null when the window's detail area is not a DetailView; callers check with QVERIFY.
        auto *page = qobject_cast<DetailView *>(window().detailWidget());
        if (!page)
            qWarning("no recording page");
        return page;
    }

    // About 100 ms in all; each wait also processes the posted events.
    void settle()
    {
        // Layouts settle over a few posted requests.
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
    }

    // False when no program is running, so cleanup can call it before any openProgram.
    bool anyFlowRunning()
    {
        return m_app && m_app->flows().runningFlows(kId) > 0;
    }

private slots:
    void cleanup()
    {
        // Waits up to a minute for flows on the recording to finish before the Application that
        // runs them is destroyed.
        if (m_app)
            QTRY_VERIFY_WITH_TIMEOUT(!anyFlowRunning(), 60000);
        m_app.reset();
    }

    void widthTable_data()
    {
        // Each Content below is run at both sizes, which makes fourteen rows named after the case
        // and the size.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Content>("content");

        const QString jp = QStringLiteral("営業部と開発部の合同会議で決めた新製品の発売日");
        Content tag;
        // 80 characters with no break: four copies of the 23-character sentence cut to 80.
        tag.tags = QStringList{QStringLiteral("予算"), repeated(jp, 80)};
        Content folder;
        folder.group = repeated(jp, 80);
        Content error;
        // A status with no spaces, so it cannot wrap at word boundaries.
        error.status = QStringLiteral("まとめられませんでした：") + repeated(QStringLiteral("Xq9"), 300);
        Content title;
        title.title = repeated(jp, 2000);
        Content summary;
        // A single 300-character line with no break point, under a heading.
        summary.summary = QStringLiteral("## 要点\n") + repeated(QStringLiteral("https://example.com/a"), 300) + u'\n';
        Content attendee;
        attendee.attendees = QStringList{repeated(QStringLiteral("山田太郎"), 200) + QStringLiteral(" <taro@example.com>")};
        Content slide;
        // 500 characters from a 16-character piece: 32 copies (512) cut to 500, with no blank.
        slide.slideText = repeated(QStringLiteral("第3四半期販売計画前年比120%"), 500);
        slide.tab = DetailModel::SlidesTab;

        // The pair binds each size to the label used in the row names.
        for (const auto &[size, name] : {std::pair{kNarrow, "900 px"}, std::pair{kDefault, "default size"}}) {
            const auto row = [&](const char *what, const Content &content) {
                QTest::addRow("%s, %s", what, name) << size << content;
            };
            row("tag of 80 Japanese characters", tag);
            row("folder name of 80 Japanese characters", folder);
            row("error of 300 characters without a break", error);
            row("title of 2000 characters", title);
            row("summary line of 300 characters without a break", summary);
            row("attendee name of 200 characters", attendee);
            row("slide text of 500 characters without a blank", slide);
        }
    }

    // Status and tab live in the page's model, so they are set after the page exists; settle()
    // then lets the layout follow.
    void widthTable()
    {
        QFETCH(QSize, size);
        QFETCH(Content, content);
        store(content);
        DetailView *page = openProgram(size);
        QVERIFY(page);
        if (!content.status.isEmpty())
            page->model().setStatus(content.status);
        page->model().setTab(content.tab);
        settle();

        // The page's column is never wider than the scroll area shows.
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QWidget *column = page->findChild<QWidget *>(QStringLiteral("pageColumn"));
        // The column must not overflow the viewport, and the window must keep the size it was
        // given; together these show content never pushes the window wider.
        QVERIFY2(column->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 in %2").arg(column->width()).arg(scroll->viewport()->width())));
        QCOMPARE(window().width(), size.width());

        verifyInsideWindow(page->findChild<QWidget *>(QStringLiteral("detailHeader")));
        verifyInsideWindow(page->findChild<QWidget *>(QStringLiteral("tabStrip")));
        // The menu buttons sit in the window's tool bar, not in the page, so they are looked up
        // from the window.
        for (const char *command : {"shareMenu", "moreMenu"})
            verifyInsideWindow(window().findChild<QToolButton *>(QString::fromLatin1(command)));
        if (!content.status.isEmpty())
            verifyInsideWindow(page->findChild<QWidget *>(QStringLiteral("statusRow")));
        // The open tab shows: the page is not blank.
        const char *body = content.tab == DetailModel::SlidesTab ? "slideText" : "summaryTab";
        QWidget *shown = page->findChild<QWidget *>(QString::fromLatin1(body));
        QVERIFY(shown && shown->isVisible());
        const QRect bodyRect(shown->mapTo(&window(), QPoint(0, 0)), shown->size());
        // Only the right edge is checked, since a tall body may run past the bottom and scroll.
        QVERIFY2(bodyRect.right() < window().width(), qPrintable(where(shown)));

        if (!content.tags.isEmpty()) {
            // The long tag is cut at the row's edge and says all of itself in its tool tip.
            const QString whole = QStringLiteral("#") + content.tags.last();
            Chip *chip = nullptr;
            // When several chips match, the last one found is kept.
            for (Chip *c : page->findChildren<Chip *>(QStringLiteral("tagChip")))
                if (c->text() == whole)
                    chip = c;
            QVERIFY(chip);
            QVERIFY(chip->isCut());
            QCOMPARE(chip->toolTip(), Qt::convertFromPlainText(whole));
            verifyInsideWindow(chip->findChild<QToolButton *>(QStringLiteral("chipRemove")));
        }
    }

    // A tag too long for its row can still be removed with its own button.
    // A window manager narrows the window after the page was shown: the
    // summary grows taller, and the page must still reach its last line.
    void narrowedWindowReachesSummaryEnd_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        // Narrows an already laid-out page in both directions of width and height.
        QTest::newRow("1400x900 to 900x800") << QSize(1400, 900) << QSize(900, 800);
        QTest::newRow("default size to 900 px") << kDefault << kNarrow;
        // The same size twice: no resize, which shows the page is right when it is opened narrow.
        QTest::newRow("opened at 900x800") << QSize(900, 800) << QSize(900, 800);
    }

    void narrowedWindowReachesSummaryEnd()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        Content content;
        // Six paragraphs, each cut to 120 characters (a 25-character sentence gives 5 copies, 125,
        // cut to 120) and ending with its own marker, so the text wraps into many rows.
        content.summary = QStringLiteral("## 要点\n") + repeated(QStringLiteral("い"), 300) + QStringLiteral("\n\n");
        for (int i = 1; i <= 6; ++i)
            content.summary += repeated(QStringLiteral("予算と日程を確かめ、次の会議までに案をまとめます。"), 120)
                               + QStringLiteral("（%1段落目の終わり）\n\n").arg(i);
        store(content);
        DetailView *page = openProgram(from);
        QVERIFY(page);
        settle();
        // The resize comes after the first layout has settled, so the page has to redo a layout it
        // has already made.
        window().resize(to);
        settle();
        QCOMPARE(window().size(), to);

        auto *view = page->findChild<ReadingView *>(QStringLiteral("summaryText"));
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QVERIFY(view && view->isVisible() && scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Scrolls the whole page, not the summary view, to its end.
        bar->setValue(bar->maximum());
        settle();

        const int last = view->rowCount() - 1;
        // More than one row means the text really wrapped.
        QVERIFY(last > 0);
        const QRect r = view->rowRect(last);
        // First the last row must lie inside the view's own viewport, which shows the view is tall
        // enough for all of its text.
        QVERIFY2(view->viewport()->rect().contains(r),
                 qPrintable(QStringLiteral("last row at %1..%2 in a view %3 tall (least %4, %5 wide, text %6, widget %7)")
                                .arg(r.top())
                                .arg(r.bottom())
                                .arg(view->viewport()->height())
                                .arg(view->minimumHeight())
                                .arg(view->width())
                                .arg(view->contentHeight())
                                .arg(view->height())));
        // Then the same row, mapped into the page scroll's viewport, must be in sight at the end
        // of the page.
        const QRect seen(view->viewport()->mapTo(scroll->viewport(), r.topLeft()), r.size());
        QVERIFY2(scroll->viewport()->rect().contains(seen),
                 qPrintable(QStringLiteral("last row at %1..%2 in a viewport %3 tall; view %4 tall for %5 of text")
                                .arg(seen.top())
                                .arg(seen.bottom())
                                .arg(scroll->viewport()->height())
                                .arg(view->height())
                                .arg(view->contentHeight())));
        // Finally, the largest scroll value plus the visible height must reach the bottom of the
        // view inside the scrolled widget.
        const int viewBottom = view->mapTo(scroll->widget(), QPoint(0, view->height())).y();
        QVERIFY2(bar->maximum() + scroll->viewport()->height() >= viewBottom,
                 qPrintable(QStringLiteral("page scrolls %1 + %2, view ends at %3")
                                .arg(bar->maximum())
                                .arg(scroll->viewport()->height())
                                .arg(viewBottom)));
    }

    void longTagIsRemovable()
    {
        Content content;
        // A 55-character tag: three copies of the 18-character phrase plus one character.
        const QString tag = repeated(QStringLiteral("新製品の発売時期についての打ち合わせ"), 55);
        content.tags = QStringList{QStringLiteral("予算"), tag};
        store(content);
        DetailView *page = openProgram(kNarrow);
        QVERIFY(page);
        settle();
        Chip *chip = nullptr;
        // The chip's text starts with "#", so the tag is matched at its end.
        for (Chip *c : page->findChildren<Chip *>(QStringLiteral("tagChip")))
            if (c->text().endsWith(tag))
                chip = c;
        QVERIFY(chip);
        auto *remove = chip->findChild<QToolButton *>(QStringLiteral("chipRemove"));
        verifyInsideWindow(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Retried, because the tag list is read back from the library until it holds only the
        // first tag.
        QTRY_COMPARE(m_app->library().items().value(0).tags, std::optional<QStringList>(QStringList{QStringLiteral("予算")}));
    }

    // Scrolled to the end of a long transcript, the ask button, "共有" and
    // "その他" are still there and do what they say.
    void commandsStayInReach()
    {
        // Kept for the whole test, so it lasts while the page and its commands run.
        test::FakeClaude claude;
        const QString transcript = turns(5000);
        store(Content{}, transcript);
        DetailView *page = openProgram(kDefault);
        QVERIFY(page);
        // Clicking tab1 shows the long text; the page is allowed up to 20 s to lay it out past
        // 50000 px.
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("tab1")), Qt::LeftButton);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 50000, 20000);
        bar->setValue(bar->maximum());
        settle();
        QCOMPARE(bar->value(), bar->maximum());

        auto *ask = window().findChild<QToolButton *>(QStringLiteral("askButton"));
        auto *share = window().findChild<QToolButton *>(QStringLiteral("shareMenu"));
        auto *more = window().findChild<QToolButton *>(QStringLiteral("moreMenu"));
        for (QToolButton *command : {ask, share, more}) {
            verifyInsideWindow(command);
            // The commands belong to the window's tool bar, so scrolling the page cannot carry
            // them away; they must also lie on the right half of the window.
            QVERIFY(window().toolBar()->isAncestorOf(command));
            // At the tool bar's trailing end.
            QVERIFY2(command->mapTo(&window(), QPoint(0, 0)).x() > window().width() / 2, qPrintable(where(command)));
        }

        // The share menu opens and copies the transcript.
        QApplication::clipboard()->clear();
        bool chosen = false;
        // Opening the menu can block inside the click, so the choice is queued beforehand and made
        // while the menu is open. If no menu is open after 100 ms, nothing is chosen and the retry
        // fails. The menu is closed before the action is triggered.
        QTimer::singleShot(100, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *copy = menu ? menu->findChild<QAction *>(QStringLiteral("shareCopyTranscript")) : nullptr;
            if (!copy)
                return;
            chosen = true;
            menu->close();
            copy->trigger();
        });
        QTest::mouseClick(share, Qt::LeftButton);
        QTRY_VERIFY(chosen);
        // The clipboard gets the whole stored transcript, and the page's status reports the copy.
        QCOMPARE(QApplication::clipboard()->text(), transcript);
        QCOMPARE(page->model().status(), QStringLiteral("コピーしました"));

        // The more menu asks before the Trash.
        chosen = false;
        QTimer::singleShot(100, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *trash = menu ? menu->findChild<QAction *>(QStringLiteral("moveToTrash")) : nullptr;
            if (!trash)
                return;
            chosen = true;
            menu->close();
            trash->trigger();
        });
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(chosen);
        QMessageBox *question = nullptr;
        // Finds the confirmation dialog by name once it shows. Cancel must leave the recording in
        // place, which the item count below confirms.
        QTRY_VERIFY((question = window().findChild<QMessageBox *>(QStringLiteral("trashDialog"))) && question->isVisible());
        question->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(!window().findChild<QMessageBox *>(QStringLiteral("trashDialog")));

        // The ask button opens the question sheet.
        QTest::mouseClick(ask, Qt::LeftButton);
        // The sheet is owned by the window; rejecting it must bring the controller back to no
        // sheet.
        QTRY_VERIFY(window().openSheet() && window().openSheet()->isVisible());
        QCOMPARE(window().openSheet()->objectName(), QStringLiteral("askSheet"));
        window().openSheet()->reject();
        QTRY_COMPARE(m_app->controller().sheet(), RootController::Sheet::None);
        // Still at the end (the status line that came meanwhile made the page a little taller).
        QVERIFY(bar->value() > bar->maximum() - 200);
        QCOMPARE(m_app->library().items().size(), 1);

        // Without a page the tool bar holds no commands.
        m_app->controller().setSelection(std::nullopt);
        QTRY_VERIFY(!window().findChild<QToolButton *>(QStringLiteral("shareMenu")));
        QVERIFY(window().toolBar()->isVisible());
    }

    // In a long transcript, End and Home (with Ctrl too) go to its last and
    // back to its first turn, wherever the text was clicked.
    void homeAndEndKeys_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Each row sends the same keys, plain or with Ctrl.
        QTest::newRow("plain") << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    void homeAndEndKeys()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // 3000 turns; the wait below expects the page to scroll more than 30000 px once they are
        // laid out.
        const int count = 3000;
        store(Content{}, turns(count));
        DetailView *page = openProgram(kDefault);
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("tab1")), Qt::LeftButton);
        auto *view = page->findChild<ReadingView *>(QStringLiteral("transcriptText"));
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("pageScroll"));
        QVERIFY(view && scroll);
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 30000, 20000);
        // A row counts as in sight when its rectangle, mapped into the page scroll's viewport,
        // fits wholly inside it.
        const auto inSight = [&](int row) {
            const QRect r = view->rowRect(row);
            const QRect seen(view->viewport()->mapTo(scroll->viewport(), r.topLeft()), r.size());
            return scroll->viewport()->rect().contains(seen);
        };
        // Clicking inside the text gives the view focus, so the keys below go to it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(1, 2).center());
        QVERIFY(view->hasFocus());

        QTest::keyClick(view, Qt::Key_End, modifiers);
        QTRY_VERIFY(inSight(count - 1));
        // End must both show the last turn and leave the page scrolled to its end; Home goes back
        // to the top and keeps focus in the view.
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        QTest::keyClick(view, Qt::Key_Home, modifiers);
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 0);
        QVERIFY(inSight(0));
        QVERIFY(view->hasFocus());
    }

    // The empty cards' buttons are as large as the ink button beside them, the
    // download row's "やめる" is small, and the Trash entry is red.
    void controlLooks()
    {
        // Builds the page without the program: its own library, registry and services, with Claude
        // reported as found, no message from the local-model check, and a transcriber that always
        // fails.
        store(Content{});
        Library library;
        FlowRegistry registry(library);
        FlowServices services = FlowServices::standard();
        services.claudeFound = [] { return true; };
        services.localModelUnavailable = [] { return std::optional<QString>(); };
        services.transcriber = [](QString, std::function<void(const QString &)>) { return unheard(); };
        new PageFlows(registry, services);

        // A page made directly on the registry and library for the stored recording, shown at the
        // default size.
        auto page = std::make_unique<DetailView>(registry, library, kId);
        page->resize(kDefault);
        page->show();
        auto *ink = page->findChild<QPushButton *>(QStringLiteral("summarizeWithClaude"));
        auto *local = page->findChild<QPushButton *>(QStringLiteral("summarizeLocally"));
        QVERIFY(ink && local);
        QTRY_VERIFY(ink->isVisible() && local->isVisible());
        // The ink button is the reference: the local button must match its height and font.
        const int inkHeight = ink->height();
        const QFont inkFont = ink->font();
        QCOMPARE(local->height(), inkHeight);
        QCOMPARE(local->font(), inkFont);
        // Room beside the text as in the ink button, not a frame's few pixels.
        const int inkRoom = ink->width() - QFontMetrics(inkFont).horizontalAdvance(ink->text());
        QVERIFY2(local->width() - QFontMetrics(inkFont).horizontalAdvance(local->text()) >= inkRoom,
                 qPrintable(QStringLiteral("%1 px beside the text, the ink button has %2").arg(local->width() - QFontMetrics(inkFont).horizontalAdvance(local->text())).arg(inkRoom)));

        QMenu *more = page->toolbar()->findChild<QToolButton *>(QStringLiteral("moreMenu"))->menu();
        // Emitting aboutToShow lets the menu set up its entries without being opened; adjustSize
        // fits it to them, and the grab is scaled to the menu's own size so pixel positions match
        // its action geometry.
        emit more->aboutToShow();
        more->adjustSize();
        const QImage picture = more->grab().toImage().scaled(more->size());
        const auto redPixels = [&](const QString &name) {
            const QRect row = more->actionGeometry(more->findChild<QAction *>(name));
            int red = 0;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    // A pixel counts as red when its red channel is above 150 and both green and
                    // blue are below 90.
                    red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
                }
            return red;
        };
        // The Trash entry must have clearly red pixels, and the reveal entry none at all.
        QVERIFY2(redPixels(QStringLiteral("moveToTrash")) > 20, "ゴミ箱に入れる… is not red");
        QCOMPARE(redPixels(QStringLiteral("revealInFolder")), 0);

        // Without a transcript: the page transcribes at once, fails, and offers its button.
        page.reset();
        QVERIFY(QFile::remove(library.items().value(0).filePath(QStringLiteral("transcript.txt"))));
        page = std::make_unique<DetailView>(registry, library, kId);
        page->resize(kDefault);
        page->show();
        page->model().setTab(DetailModel::TranscriptTab);
        auto *transcribe = page->findChild<QPushButton *>(QStringLiteral("transcribeButton"));
        QVERIFY(transcribe);
        // Waits until the failed flow has ended and the transcribe button shows, then holds it to
        // the same height, font and room as the ink button.
        QTRY_VERIFY(registry.runningFlows(kId) == 0 && transcribe->isVisible());
        QCOMPARE(transcribe->height(), inkHeight);
        QCOMPARE(transcribe->font(), inkFont);
        QVERIFY(transcribe->width() - QFontMetrics(inkFont).horizontalAdvance(transcribe->text()) >= inkRoom);

        auto *cancel = page->findChild<QPushButton *>(QStringLiteral("whisperDownloadCancel"));
        QVERIFY(cancel);
        // The download row's cancel button uses the caption text style, which is what makes it
        // small.
        QCOMPARE(cancel->font(), style::font(style::TextStyle::Caption));
    }
};

// Runs the tests offscreen, so the window takes exactly the sizes the tests set.
HARKLOG_TEST_OFFSCREEN_MAIN(TestPageLayout, QApplication)

#include "test_page_layout.moc"
