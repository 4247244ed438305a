// The application's window driven as a user would, offscreen, with the real
// recorder on the sound server of scripts/test-env.

#include "fake_claude.h"
#include "test_env.h"

#include "capture/meeting_recorder.h"
#include "library/library.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/library/sidebar_view.h"
#include "ui/app/app_events.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QHelpEvent>
#include <QToolTip>
#include <QTextDocument>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>

using namespace harklog;

namespace {

// The test sound server counts as present exactly when PULSE_SERVER is set. Tests that record skip
// otherwise.
bool haveSound()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

// sox writes a 48 kHz stereo sine of the given length and frequency at half volume, with `-n` as
// its null input. On failure, the message shows sox's output.
void makeTone(const QString &path, double seconds, double frequency)
{
    QByteArray out;
    const QStringList args{"-n", "-r", "48000", "-c", "2", path, "synth", QString::number(seconds),
                           "sine", QString::number(frequency), "vol", "0.5"};
    QVERIFY2(test::run(QStringLiteral("sox"), args, &out) == 0, out.constData());
}

// A recording on disk, as the library files one.
QString addRecording(const QString &title, const QDateTime &date)
{
    // Only the info is written, with a fixed 600 s duration and audio name. No audio file is made,
    // yet the library still lists the recording once reloaded.
    Recording r;
    r.date = date;
    r.id = Library::makeId(date);
    r.title = title;
    r.duration = 600;
    r.audioName = QStringLiteral("audio.m4a");
    // The folder must exist before writeInfo writes into it. Its result is dropped here, so a
    // failed write only shows later as a missing row.
    QDir().mkpath(r.folder());
    (void)Library::writeInfo(r);
    return r.id;
}

// Whether a person can reach `control`: what is under its middle is it.
bool reachable(QWidget *control)
{
    if (!control || !control->isVisible())
        return false;
    QWidget *window = control->window();
    // childAt returns the topmost widget at the centre point. A banner or other widget lying over
    // the control is found instead, so the control counts as unreachable.
    QWidget *under = window->childAt(control->mapTo(window, control->rect().center()));
    return under && (under == control || control->isAncestorOf(under));
}

QRect inWindow(QWidget *w)
{
    // Widgets in different parents are put into the top-level window's coordinates so their
    // rectangles can be compared with intersects.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// What a text field does with Ctrl+K under the X11 key bindings (delete to
// the end of the line): it claims the key before any shortcut sees it. The
// offscreen platform's bindings do not, so the tests add it.
class ClaimsCtrlK : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // ShortcutOverride is sent to the focus widget before shortcuts are matched. Accepting it
        // is how a widget says it wants the key for itself.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
                event->accept();
                return true;
            }
        }
        // Any other key or event passes through untouched.
        return false;
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Application> m_app;

    MainWindow &window() { return m_app->window(); }
    RootController &controller() { return m_app->controller(); }

    // A wrapper over QTest::keyClick, so key presses read alike in every test.
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(target, key, modifiers);
    }

private slots:
    // Each test starts from an empty recordings root and a new Application, shown and active.
    // Tests that press keys need that, since key presses only reach an active window.
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        m_app = std::make_unique<Application>(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        m_app->show();
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }

    void cleanup()
    {
        // A running recording is discarded so nothing is filed at teardown. Flows of listed
        // recordings get up to 60 s to end, because reset() destroys the models they run on.
        if (m_app && controller().recorder().recording())
            controller().discardRecording();
        // A page's flows run on the program's models; let them end first.
        if (m_app)
            QTRY_VERIFY_WITH_TIMEOUT(!anyFlowRunning(), 60000);
        m_app.reset();
    }

    // True when any recording in the library has a running flow. A recording the library does not
    // list is not checked.
    bool anyFlowRunning()
    {
        for (const Recording &r : m_app->library().items()) {
            if (m_app->flows().runningFlows(r.id) > 0)
                return true;
        }
        return false;
    }

    // Two enabled actions with one key both stop working.
    void shortcutsAreUnique()
    {
        // Each key sequence maps to the objectName of the first action holding it. Two actions
        // sharing an objectName pass, so one action found among both the window's and the
        // application's children is not reported twice.
        QHash<QKeySequence, QString> seen;
        for (QAction *action : window().findChildren<QAction *>() + m_app->findChildren<QAction *>()) {
            // Disabled or hidden actions do not fire, so their keys cannot clash.
            if (!action->isEnabled() || !action->isVisible())
                continue;
            for (const QKeySequence &key : action->shortcuts()) {
                const auto it = seen.constFind(key);
                QVERIFY2(it == seen.cend() || *it == action->objectName(), qPrintable(key.toString()));
                seen.insert(key, action->objectName());
            }
        }
        // Ctrl+Shift+R must be among the scanned keys, so an empty scan cannot pass.
        QVERIFY(seen.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)));
    }

    // The menu's Ctrl+K wins over a text field's own, and asks only while the
    // `claude` tool is there: without it the menu item is not offered (looked
    // for again each time the menu opens) and the field keeps its key.
    void askShortcutFromTextFields_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("claude installed") << true;
        QTest::newRow("no claude") << false;
    }

    void askShortcutFromTextFields()
    {
        QFETCH(bool, installed);
        // The fake tool exists only in the "claude installed" row and lasts to the end of this
        // function.
        std::unique_ptr<test::FakeClaude> claude;
        if (installed)
            claude = std::make_unique<test::FakeClaude>();
        QMenu *record = nullptr;
        // Finds the menu-bar menu that holds askAction. If several held it, the last would win.
        for (QAction *menu : window().menuBar()->actions())
            if (menu->menu() && menu->menu()->actions().contains(m_app->findChild<QAction *>(QStringLiteral("askAction"))))
                record = menu->menu();
        QVERIFY(record);
        // The menu is opened before askAction's enabled state is read, because opening it is when
        // the tool is looked for again.
        record->popup(window().mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(record->isVisible());
        QAction *ask = m_app->findChild<QAction *>(QStringLiteral("askAction"));
        QCOMPARE(ask->isEnabled(), installed);
        record->close();

        QSignalSpy asks(&AppEvents::instance(), &AppEvents::showAsk);
        QLineEdit *search = window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search);
        // The same filter is later put on the memo editor, so both text widgets claim Ctrl+K the
        // way X11 bindings would.
        ClaimsCtrlK claims;
        search->installEventFilter(&claims);
        search->setFocus();
        search->setText(QStringLiteral("会議"));
        // With the cursor at the start, a Ctrl+K handled by the field would delete the whole text,
        // which the comparison below would catch.
        search->setCursorPosition(0);
        press(search, Qt::Key_K, Qt::ControlModifier);
        // One showAsk with the tool, none without. The spy keeps counting across the memo step
        // below.
        QCOMPARE(asks.size(), installed ? 1 : 0);
        QCOMPARE(search->text(), QStringLiteral("会議")); // not cut by the field's own Ctrl+K
        if (!installed) {
            // Without the tool no sheet opens, so that row ends here.
            QCOMPARE(controller().sheet(), RootController::Sheet::None);
            return;
        }
        QTRY_VERIFY(window().openSheet() && window().openSheet()->isVisible());
        QCOMPARE(window().openSheet()->objectName(), QStringLiteral("askSheet"));
        // The sheet must be fully closed before the next Ctrl+K, since a second sheet cannot open
        // while one is up.
        window().openSheet()->reject();
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);

        if (!haveSound())
            QSKIP("the memo editor needs a recording: needs the sound server of scripts/test-env");
        // Starting a recording is what brings the memo editor into the window.
        controller().startRecording();
        auto *memo = window().findChild<QPlainTextEdit *>(QStringLiteral("memoEditor"));
        QVERIFY(memo);
        memo->installEventFilter(&claims);
        memo->setFocus();
        press(memo, Qt::Key_K, Qt::ControlModifier);
        // The second showAsk comes from the memo editor.
        QCOMPARE(asks.size(), 2);
        QTRY_VERIFY(window().openSheet() && window().openSheet()->isVisible());
        window().openSheet()->reject();
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);
    }

    void sheetsOneAtATime()
    {
        QAction *setup = m_app->findChild<QAction *>(QStringLiteral("setupAction"));
        QVERIFY(setup);
        // setupAction opens the setup sheet. The showConnect below then tests that no second sheet
        // replaces it.
        setup->trigger();
        QPointer<QDialog> first = window().openSheet();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        emit AppEvents::instance().showConnect(); // the open sheet stays the only one
        QCOMPARE(window().openSheet(), first.data());
        QCOMPARE(first->objectName(), QStringLiteral("setupSheet"));
        first->findChild<QPushButton *>(QStringLiteral("setupStartButton"))->click(); // its one way out
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);
        // Leaving the setup sheet by its start button also stores setupDone in the preferences.
        QVERIFY(Preferences::instance().boolean(prefs::setupDone, false));
        m_app->findChild<QAction *>(QStringLiteral("connectAction"))->trigger();
        // The new sheet must differ from the first, showing that the setup sheet closed rather
        // than being reused.
        QTRY_VERIFY(window().openSheet() && window().openSheet() != first);
        QCOMPARE(window().openSheet()->objectName(), QStringLiteral("connectSheet"));
        // Return presses the sheet's default button.
        QTest::keyClick(window().openSheet(), Qt::Key_Return); // "閉じる" is the default button
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);
    }

    // The menu's keys also work while the settings window has the focus; it opens once.
    void shortcutsInTheSettingsWindow()
    {
        QSignalSpy toggles(&AppEvents::instance(), &AppEvents::toggleRecording);
        QSignalSpy imports(&AppEvents::instance(), &AppEvents::importAudio);
        m_app->settingsAction()->trigger();
        QWidget *settings = QApplication::activeWindow();
        // The settings window may become active only after events are processed, hence the poll.
        QTRY_VERIFY((settings = QApplication::activeWindow()) && settings != &window());
        m_app->settingsAction()->trigger();
        // A second trigger activates the same window instead of opening another.
        QCOMPARE(QApplication::activeWindow(), settings);
        QTest::keyClick(settings, Qt::Key_O, Qt::ControlModifier);
        // Ctrl+O reached the importAudio event even though the settings window has the focus.
        QCOMPARE(imports.size(), 1);
        QTest::keyClick(settings, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 1);
        // Ctrl+Shift+R may have started a recording, which is dropped here.
        if (controller().recorder().recording())
            controller().discardRecording();
    }

    void memoEditorIsTheRecordersMemo()
    {
        if (!haveSound())
            QSKIP("needs the sound server of scripts/test-env");
        controller().startRecording();
        // Starting a recording switches the detail column to the recording panel, which holds the
        // memo editor.
        QCOMPARE(controller().detail(), RootController::Detail::Panel);
        auto *memo = window().findChild<QPlainTextEdit *>(QStringLiteral("memoEditor"));
        QVERIFY(memo);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("next step"));
        // Typing in the editor reaches the recorder's memo right away.
        QCOMPARE(controller().recorder().memo(), QStringLiteral("next step"));
        controller().recorder().setMemo(QStringLiteral("決定事項"));
        // The binding runs both ways: a memo set on the recorder shows in the editor.
        QCOMPARE(memo->toPlainText(), QStringLiteral("決定事項"));
        // The panel's stop button stops and files once; it has no shortcut of its own.
        auto *stop = window().findChild<QPushButton *>(QStringLiteral("stopButton"));
        QVERIFY(stop);
        QVERIFY(stop->shortcut().isEmpty());
    }

    // Keeping the recording, by its button, by Esc, by Return (the default
    // button), from the menu's quit and from closing the window. Ending the
    // program is tested on the program as a process.
    void quitAlertKeepsRecording()
    {
        if (!haveSound())
            QSKIP("needs the sound server of scripts/test-env");
        controller().startRecording();
        // Round 0 uses the menu's quit and the keep button, round 1 closes the window and presses
        // Esc, round 2 closes it and presses Return. One recording carries through all three
        // rounds.
        for (int way = 0; way < 3; ++way) {
            if (way == 0)
                m_app->quitAction()->trigger();
            else
                window().close(); // closing the window is quitting
            QMessageBox *alert = m_app->quitAlert();
            QVERIFY(alert);
            QTRY_VERIFY(alert->isVisible());
            QCOMPARE(alert->text(), QStringLiteral("録音中です"));
            QCOMPARE(alert->informativeText(),
                     QStringLiteral("先に録音を止めてください。止めずに終了すると、この録音は残りません。"));
            if (way == 0)
                alert->findChild<QPushButton *>(QStringLiteral("keepRecordingButton"))->click();
            else
                QTest::keyClick(alert, way == 1 ? Qt::Key_Escape : Qt::Key_Return);
            // quitAlert returns null once the alert is gone. After that the window must still show
            // and the recording must still run.
            QTRY_VERIFY(!m_app->quitAlert());
            QVERIFY(window().isVisible());
            QVERIFY(controller().recorder().recording());
        }
    }

    // As the program starts: the window shows while the recordings are read,
    // and lists them once read; a reload meanwhile is not undone by the read.
    void startUpListsTheRecordingsOnceRead()
    {
        // The app from init is dropped, and each round builds its own with
        // Application::loadLibrary({}).
        m_app.reset();
        // Two rounds: first with no recordings, then with 300 spaced one hour apart, newest now.
        for (int empty = 1; empty >= 0; --empty) {
            QDir(Library::recordingsRoot()).removeRecursively();
            QDir().mkpath(Library::recordingsRoot());
            const QDateTime now = QDateTime::currentDateTime();
            for (int i = 0; i < (empty ? 0 : 300); ++i)
                addRecording(QStringLiteral("会議 %1").arg(i), now.addSecs(-3600 * i));
            m_app = std::make_unique<Application>(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")},
                                                  Application::loadLibrary({}));
            m_app->show();
            QTRY_VERIFY(m_app->library().isRead());
            QCOMPARE(m_app->library().items().size(), empty ? 0 : 300);
            // With no recordings the detail column shows Welcome. With some it shows Placeholder
            // until one is chosen.
            QCOMPARE(controller().detail(), empty ? RootController::Detail::Welcome : RootController::Detail::Placeholder);
            auto *list = window().findChild<QListView *>(QStringLiteral("recordingList"));
            // Day header rows are added between recordings, so 300 recordings spread over about 13
            // days give more than 300 rows. No recordings give none.
            QCOMPARE(list->model()->rowCount() > 300, !empty);
            m_app.reset();
        }

        // A recording filed while the first read runs stays listed.
        m_app = std::make_unique<Application>(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")},
                                              Application::loadLibrary({}));
        // Dated a day ahead, this recording is written after the first read has begun, and reload
        // is asked for at once.
        const QString late = addRecording(QStringLiteral("読んでいる間に"), QDateTime::currentDateTime().addDays(1));
        m_app->library().reload();
        m_app->show();
        QTest::qWait(500); // the first read ends meanwhile
        // Had the first read's result replaced the reload, the count would be 300 and not 301.
        QCOMPARE(m_app->library().items().size(), 301);
        // As the newest, the late recording sorts first.
        QCOMPARE(m_app->library().items().first().id, late);
    }

    // Down walks the recordings one by one, over the day headers, and the
    // page of each shows while the list keeps the keys.
    void arrowKeysWalkTheList()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate today = now.date();
        // Newest first, across five day sections.
        const QList<QDateTime> dates{
            QDateTime(today, QTime(0, 30)),
            QDateTime(today.addDays(-1), QTime(18, 0)),
            QDateTime(today.addDays(-1), QTime(9, 0)),
            QDateTime(today.addDays(-3), QTime(12, 0)),
            QDateTime(today.addDays(-40), QTime(12, 0)),
            QDateTime(today.addDays(-41), QTime(12, 0)),
            QDateTime(today.addYears(-2), QTime(12, 0)),
        };
        // ids follows the order of dates, which is also the list's order.
        QStringList ids;
        for (int i = 0; i < dates.size(); ++i)
            ids << addRecording(QStringLiteral("会議 %1").arg(i + 1), dates[i]);
        // reload makes the library pick up recordings written straight to disk.
        controller().library().reload();
        QCOMPARE(controller().library().items().size(), dates.size());

        auto *list = window().findChild<QListView *>(QStringLiteral("recordingList"));
        QVERIFY(list);
        QAbstractItemModel *model = list->model();
        // The first row is the header "今日": a label, not a place for the keys.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("今日"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0, 0)).center());
        // A click on the header row leaves nothing selected.
        QCOMPARE(controller().selection(), std::nullopt);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1, 0)).center());
        QCOMPARE(controller().selection(), std::optional<QString>(ids[0]));
        QVERIFY(list->hasFocus());
        // The id of the recording on the visible DetailView page, or empty when no page shows.
        auto shownId = [this] {
            auto *page = window().findChild<DetailView *>();
            return page && page->isVisible() ? page->model().recording().id : QString();
        };
        // Five Down presses go from ids[0] to ids[5], stepping over each day header on the way.
        for (int press = 1; press <= 5; ++press) {
            QTest::keyClick(list, Qt::Key_Down);
            QTest::qWait(20); // the page's own start-up steps
            QCOMPARE(controller().selection(), std::optional<QString>(ids[press]));
            QCOMPARE(shownId(), ids[press]);
            // On failure, the message names the widget that took the focus.
            QVERIFY2(list->hasFocus(), QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
        }
        // Up walks back from ids[4] to ids[0], again skipping headers.
        for (int press = 4; press >= 0; --press) {
            QTest::keyClick(list, Qt::Key_Up);
            QCOMPARE(controller().selection(), std::optional<QString>(ids[press]));
        }
        QTest::keyClick(list, Qt::Key_Up); // nothing above the first recording but its header
        QCOMPARE(controller().selection(), std::optional<QString>(ids[0]));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(controller().selection(), std::optional<QString>(ids.last()));
        // From the last recording, PageUp lands on the first.
        QTest::keyClick(list, Qt::Key_PageUp); // the whole list is one page
        QCOMPARE(controller().selection(), std::optional<QString>(ids[0]));
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(controller().selection(), std::optional<QString>(ids[0]));
        QVERIFY(list->hasFocus());
        // A click on a header changes nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0, 0)).center());
        QCOMPARE(controller().selection(), std::optional<QString>(ids[0]));
        // Row 1, the first recording under its header, stays the only selected row.
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{model->index(1, 0)});
    }

    // The no-results view names what the search field holds now.
    void noResultsNamesTheSearchText()
    {
        addRecording(QStringLiteral("週次定例"), QDateTime::currentDateTime());
        controller().library().reload();
        QLineEdit *search = window().sidebar().searchField();
        QWidget *noResults = window().findChild<QWidget *>(QStringLiteral("noResults"));
        QVERIFY(noResults);
        QLabel *text = nullptr;
        // The label showing the search text is the one that starts with 「 or is still empty, since
        // nothing has been searched yet.
        for (QLabel *label : noResults->findChildren<QLabel *>())
            if (label->text().startsWith(u'「') || label->text().isEmpty())
                text = label;
        QVERIFY(text);
        search->setFocus();
        // The typed text adds up, so "qw" and then "erty" show as "qwerty".
        const QList<QPair<QString, QString>> steps{
            {QStringLiteral("qw"), QStringLiteral("「qw」に合う録音はありません")},
            {QStringLiteral("erty"), QStringLiteral("「qwerty」に合う録音はありません")},
        };
        for (const auto &[typed, shown] : steps) {
            QTest::keyClicks(search, typed);
            QVERIFY(noResults->isVisible());
            QCOMPARE(text->text(), shown);
        }
        QTest::keyClick(search, Qt::Key_Backspace);
        QCOMPARE(text->text(), QStringLiteral("「qwert」に合う録音はありません"));
        search->selectAll();
        // The view names the typed text itself, not anything about the recording it failed to
        // match.
        QTest::keyClicks(search, QStringLiteral("weekly")); // the memo-less title does not say it
        QCOMPARE(text->text(), QStringLiteral("「weekly」に合う録音はありません"));
        // A text without a break opportunity wraps inside the view, not off both its sides.
        search->selectAll();
        const QString unbroken(300, u'z');
        QTest::keyClicks(search, unbroken);
        QCOMPARE(text->text(), QStringLiteral("「%1」に合う録音はありません").arg(unbroken));
        // The label's smallest width fits inside the view, so the text must break between
        // characters where it has no break opportunity.
        QVERIFY2(text->minimumSizeHint().width() <= noResults->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(text->minimumSizeHint().width()).arg(noResults->width())));
        // The height the wrapped text needs at its width fits inside the view, so no line falls
        // off the bottom.
        QVERIFY(text->heightForWidth(text->width()) <= noResults->height());
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(search, Qt::Key_Backspace);
        // An empty search hides the no-results view.
        QVERIFY(!noResults->isVisible());
    }

    // A page's commands come into the tool bar and go with the page; the
    // content under the bar stays where it was.
    void pageCommandsMoveNothing()
    {
        const QString id = addRecording(QStringLiteral("週次定例"), QDateTime::currentDateTime().addSecs(-600));
        controller().library().reload();
        QLineEdit *search = window().sidebar().searchField();
        auto *list = window().findChild<QListView *>(QStringLiteral("recordingList"));
        QVERIFY(list);
        // The wait lets layouts settle before the search field's place is taken as the baseline.
        QTest::qWait(50);
        const QRect before = inWindow(search);

        // Row 1 is the recording, under row 0's day header.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(controller().selection(), std::optional<QString>(id));
        // The page's commands appear as an action named pageCommands once the page is up.
        QTRY_VERIFY(window().findChild<QAction *>(QStringLiteral("pageCommands")));
        QTest::qWait(50);
        QCOMPARE(inWindow(search), before);

        // Clearing the selection takes the page and its commands away. The search field must stay
        // put both times.
        controller().setSelection(std::nullopt);
        QTRY_VERIFY(!window().findChild<QAction *>(QStringLiteral("pageCommands")));
        QTest::qWait(50);
        QCOMPARE(inWindow(search), before);
    }

    // A title cut with "…" in its row shows whole, as plain text, in the
    // row's tool tip; a title that fits has none.
    void cutTitlesShowWholeInToolTips()
    {
        // Both titles carry markup and an ampersand. The long one, at 2000 characters, is surely
        // cut in its row; the short one fits.
        const QString longTitle = QStringLiteral("<b>AT&T</b> ") + QString(2000, u'あ');
        const QString shortTitle = QStringLiteral("<b>AT&T</b>");
        const QDateTime now = QDateTime::currentDateTime();
        addRecording(longTitle, now.addSecs(-600));
        addRecording(shortTitle, now.addSecs(-1200));
        controller().library().reload();
        auto *list = window().findChild<QListView *>(QStringLiteral("recordingList"));
        QVERIFY(list);
        // The expected tip is the title passed through convertFromPlainText, so <b> and & show as
        // characters, not markup. Row 2 expects no tip at all.
        const QList<QPair<int, QString>> rows{{1, Qt::convertFromPlainText(longTitle)}, {2, QString()}};
        for (const auto &[row, tip] : rows) {
            // Hiding the previous tip first means the comparison reads only this row's tip.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // A synthetic ToolTip help event at the row's centre stands in for a hover.
            QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(list->viewport(), &help);
            QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
        }
    }

    // However long a folder's name, the folder list opens no wider than the
    // sidebar can be, and choosing the folder by keys filters the list.
    void folderPickerFitsTheSidebar()
    {
        const QString longName = QString(300, u'x');
        const QStringList groups{QStringLiteral("AT&T"), longName};
        QDateTime date = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString &group : groups) {
            Recording r;
            // Each recording is dated a minute before the last, starting an hour ago, so their
            // dates and ids differ.
            r.date = date = date.addSecs(-60);
            r.id = Library::makeId(r.date);
            // Each title is its folder name's first 10 characters in bold markup, which the final
            // comparison relies on.
            r.title = QStringLiteral("<b>%1</b>").arg(group.left(10));
            r.duration = 60;
            r.audioName = QStringLiteral("audio.m4a");
            r.group = group;
            QDir().mkpath(r.folder());
            QVERIFY(Library::writeInfo(r).ok());
        }
        controller().library().reload();

        auto *picker = window().findChild<QComboBox *>(QStringLiteral("folderPicker"));
        QVERIFY(picker && picker->isVisible());
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Space); // opens the list, as a click does
        QWidget *popup = picker->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // The popup's width must not exceed the sidebar's maximum width, however long the folder
        // name.
        QVERIFY2(popup->width() <= window().sidebar().maximumWidth(),
                 qPrintable(QStringLiteral("%1 > %2").arg(popup->width()).arg(window().sidebar().maximumWidth())));
        const int at = picker->findData(longName);
        // The long-named folder must not be the first entry.
        QVERIFY(at > 0);
        // The full name is kept as a plain-text tip, since the popup may cut it.
        QCOMPARE(picker->itemData(at, Qt::ToolTipRole).toString(), Qt::convertFromPlainText(longName));
        // Down moves the popup's current row to the folder, and Return chooses it, as a keyboard
        // user would.
        while (picker->view()->currentIndex().row() < at)
            QTest::keyClick(picker->view(), Qt::Key_Down);
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(picker->currentData().toString(), longName);
        auto *list = window().findChild<QListView *>(QStringLiteral("recordingList"));
        QStringList titles;
        // Only enabled rows are counted, which leaves out the day headers.
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->flags(list->model()->index(row, 0)) & Qt::ItemIsEnabled)
                titles << list->model()->index(row, 0).data().toString();
        // Only the long-named folder's recording remains after filtering.
        QCOMPARE(titles, QStringList{QStringLiteral("<b>%1</b>").arg(longName.left(10))});
    }

    // With every banner up, the controls and the title are still where a
    // click reaches them.
    void bannersCoverNothing()
    {
        const QString id = addRecording(QStringLiteral("A社 見積もりの打ち合わせ"), QDateTime::currentDateTime());
        controller().library().reload();
        controller().setSelection(id);
        // The detail page must exist before the title editor and ask button can be looked up.
        QTRY_VERIFY(window().findChild<DetailView *>());
        const QStringList controls{QStringLiteral("importButton"), QStringLiteral("searchField"),
                                   QStringLiteral("recordButton"), QStringLiteral("titleEditor"),
                                   QStringLiteral("askButton"), QStringLiteral("shareMenu")};
        auto control = [this](const QString &name) { return window().findChild<QWidget *>(name); };

        const QStringList banners{QStringLiteral("silentBanner"), QStringLiteral("noticeBanner"),
                                  QStringLiteral("libraryBanner")};
        // Round 0 checks the layout with no banners. Each later round raises one more: silent
        // track, then notice, then library message.
        for (int shown = 0; shown <= banners.size(); ++shown) {
            // One more banner up each round, the last round all of them.
            if (shown == 1)
                controller().recorder().setSystemSilent(true);
            if (shown == 2)
                controller().setNotice(QStringLiteral("前回の録音を一覧に戻しました"));
            if (shown == 3)
                controller().library().setMessage(QStringLiteral("取り込めませんでした"));
            // Events are processed and the test waits so the new banner takes its place before the
            // geometry is read.
            QApplication::processEvents();
            QTest::qWait(30); // layouts settle
            for (int b = 0; b < shown; ++b) {
                QWidget *banner = control(banners[b]);
                QVERIFY2(banner && banner->isVisible(), qPrintable(banners[b]));
                for (const QString &name : controls) {
                    QWidget *c = control(name);
                    if (!c || !c->isVisibleTo(&window()))
                        continue; // the ask button shows only with the claude tool
                    // Banner and control rectangles are compared in window coordinates and must
                    // not overlap.
                    QVERIFY2(!inWindow(banner).intersects(inWindow(c)), qPrintable(banners[b] + u' ' + name));
                }
            }
            for (const QString &name : controls) {
                QWidget *c = control(name);
                if (c && c->isVisibleTo(&window()))
                    QVERIFY2(reachable(c), qPrintable(name));
            }
        }
        // And the controls answer a click.
        QSignalSpy imports(&controller(), &RootController::importRequested);
        QTest::mouseClick(control(QStringLiteral("importButton")), Qt::LeftButton);
        // The import button, with every banner up, still emits importRequested exactly once.
        QCOMPARE(imports.size(), 1);
        QWidget *title = control(QStringLiteral("titleEditor"));
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QVERIFY(title->hasFocus());
        // The silent-track warning and the notice close by their own buttons.
        QTest::mouseClick(control(QStringLiteral("closeSilentBanner")), Qt::LeftButton);
        QTest::mouseClick(control(QStringLiteral("closeNotice")), Qt::LeftButton);
        // Closing by the banners' buttons also clears the state behind them: systemSilent becomes
        // false and the notice empty.
        QVERIFY(!control(QStringLiteral("silentBanner"))->isVisible());
        QVERIFY(!control(QStringLiteral("noticeBanner"))->isVisible());
        QVERIFY(!controller().recorder().systemSilent());
        QCOMPARE(controller().notice(), QString());
        // The library message is cleared directly. An import dialog, if the click opened one, is
        // dismissed.
        controller().library().setMessage(QString());
        if (QDialog *importer = window().findChild<QDialog *>(QStringLiteral("importDialog")))
            importer->reject();

        // The recorder's own message: slides asked for where they cannot be
        // taken (no X11 here). It stays until the next start that goes well.
        if (!haveSound())
            QSKIP("the recorder's message needs the sound server of scripts/test-env");
        // Asking for screen capture makes the recording's start leave a message in the recorder
        // banner.
        Preferences::instance().setValue(prefs::captureScreen, true);
        controller().startRecording();
        QVERIFY(controller().recorder().recording());
        QWidget *recorderBanner = control(QStringLiteral("recorderBanner"));
        QTRY_VERIFY(recorderBanner->isVisible());
        QTest::qWait(30); // the panel's layout settles
        for (const QString &name : {QStringLiteral("importButton"), QStringLiteral("recordButton"),
                                    QStringLiteral("stopButton"), QStringLiteral("memoEditor")}) {
            QVERIFY2(!inWindow(recorderBanner).intersects(inWindow(control(name))), qPrintable(name));
            QVERIFY2(reachable(control(name)), qPrintable(name));
        }
        controller().discardRecording();
        // Discarding does not clear the message. Only the next start without screen capture hides
        // the banner.
        QVERIFY(recorderBanner->isVisible());
        Preferences::instance().setValue(prefs::captureScreen, false);
        controller().startRecording();
        QVERIFY(!recorderBanner->isVisible());
        controller().discardRecording();
    }

    // The importer lists audio files; a video dropped on the window still imports.
    void importerListsAudioDropTakesVideo()
    {
        // Ctrl+O opens the file dialog named importDialog.
        QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
        QFileDialog *importer = nullptr;
        QTRY_VERIFY((importer = window().findChild<QFileDialog *>(QStringLiteral("importDialog"))));
        const QString filter = importer->nameFilters().join(u' ');
        QVERIFY2(filter.contains(QStringLiteral("*.m4a")) && filter.contains(QStringLiteral("*.wav")), qPrintable(filter));
        // An extension counts as listed only when followed by a space or ')', so a longer
        // extension that begins with the same letters is not mistaken for it.
        for (const char *video : {"mp4", "m4v", "mov", "mkv", "webm", "avi"})
            QVERIFY2(!filter.contains(QStringLiteral("*.") + QLatin1String(video) + u' ')
                         && !filter.contains(QStringLiteral("*.") + QLatin1String(video) + u')'),
                     video);
        importer->reject();

        if (!test::haveTool(QStringLiteral("ffmpeg")))
            QSKIP("needs ffmpeg");
        const QString video = test::sandboxRoot() + QStringLiteral("/会議の録画.mp4");
        QByteArray out;
        // ffmpeg makes a one-second clip from a 440 Hz sine and a blue 64x64 picture. -shortest
        // ends it with the shorter input.
        QVERIFY2(test::run(QStringLiteral("ffmpeg"), {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                                      "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                                                      "color=c=blue:s=64x64:d=1", "-shortest", video},
                           &out) == 0,
                 out.constData());
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(video)});
        QWidget *target = window().findChild<QWidget *>(QStringLiteral("detailColumn"));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // The drag must be accepted on enter, or a real drag would never deliver the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The imported recording becomes the selection once filed, which may take up to 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(controller().selection().has_value(), 30000);
        QCOMPARE(controller().detailRecording()->title, QStringLiteral("会議の録画"));
        // The recording's flows must end before cleanup tears the app down.
        QTRY_COMPARE_WITH_TIMEOUT(m_app->flows().runningFlows(*controller().selection()), 0, 60000);
    }

    // Every "設定を開く" of the other side's sound opens the sound settings,
    // or says over its own window that there are none.
    void soundSettingsFromEveryButton()
    {
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("ran"));
        QFile fake(bin.filePath(QStringLiteral("pavucontrol")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The fake pavucontrol adds one line per run to the log, so ran() counts the runs.
        fake.write("#!/bin/sh\necho \"pavucontrol $*\" >> '" + QFile::encodeName(log) + "'\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedPath = qgetenv("PATH");
        const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        // XDG_CURRENT_DESKTOP is cleared during the test and restored at the end, along with PATH.
        qunsetenv("XDG_CURRENT_DESKTOP");
        auto ran = [&] {
            QFile f(log);
            // A missing log means no runs.
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
        };

        // Each way in: what to press, and the window a box must sit over.
        struct Way {
            const char *name;
            std::function<void()> press;
            std::function<QWidget *()> window;
        };
        // Each entry pairs a way of pressing "設定を開く" with the window the missing-settings box must
        // be parented to.
        const QList<Way> ways{
            {"silent-track banner",
             [this] {
                 controller().recorder().setSystemSilent(true);
                 QTest::mouseClick(window().findChild<QPushButton *>(QStringLiteral("openSoundSettings")),
                                   Qt::LeftButton);
             },
             [this] { return static_cast<QWidget *>(&window()); }},
            {"menu item",
             [this] { m_app->findChild<QAction *>(QStringLiteral("soundSettingsAction"))->trigger(); },
             [this] { return static_cast<QWidget *>(&window()); }},
            {"setup sheet",
             [this] {
                 // The setup sheet is opened only when no sheet is up, since it stays open from
                 // the first round.
                 if (!window().openSheet())
                     m_app->findChild<QAction *>(QStringLiteral("setupAction"))->trigger();
                 QTRY_VERIFY(window().openSheet() && window().openSheet()->isVisible());
                 QWidget *row = window().openSheet()->findChild<QWidget *>(QStringLiteral("setupOtherRow"));
                 QVERIFY(row);
                 QTest::mouseClick(row->findChild<QPushButton *>(QStringLiteral("actionButton")), Qt::LeftButton);
             },
             [this] { return static_cast<QWidget *>(window().openSheet()); }},
        };
        // First PATH holds only the fake tool's folder. Then PATH is empty, so no pavucontrol is
        // found.
        for (const bool installed : {true, false}) {
            qputenv("PATH", installed ? QFile::encodeName(bin.path()) : QByteArray());
            for (const Way &way : ways) {
                const int before = ran();
                way.press();
                if (installed) {
                    // With the tool, each press runs it exactly once and shows no missing-settings
                    // box.
                    QTRY_COMPARE(ran(), before + 1);
                    QVERIFY2(!QApplication::activeModalWidget()
                                 || QApplication::activeModalWidget()->objectName() != u"soundSettingsMissing",
                             way.name);
                    continue;
                }
                QWidget *box = nullptr;
                QTRY_VERIFY2((box = QApplication::activeModalWidget())
                                 && box->objectName() == QStringLiteral("soundSettingsMissing"),
                             way.name);
                QCOMPARE(static_cast<QMessageBox *>(box)->text(),
                         QStringLiteral("サウンドの設定を開けませんでした。既定の出力と、そのモニターを、サウンドの設定で確かめてください"));
                // Without the tool, the box sits over the window the way gives: the main window,
                // or the setup sheet.
                QCOMPARE(box->parentWidget(), way.window());
                QTest::keyClick(box, Qt::Key_Return);
                QTRY_VERIFY(QApplication::activeModalWidget() != box);
                // Closing the box runs nothing.
                QCOMPARE(ran(), before);
            }
        }
        qputenv("PATH", savedPath);
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
        // The setup sheet left open by the last way is closed by its start button.
        window().openSheet()->findChild<QPushButton *>(QStringLiteral("setupStartButton"))->click();
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);
    }

    void dropOntoSearchFieldImports()
    {
        if (!test::haveTool(QStringLiteral("sox")))
            QSKIP("needs sox");
        const QString wav = test::sandboxRoot() + QStringLiteral("/dropped.wav");
        makeTone(wav, 0.5, 440);
        QLineEdit *search = window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(wav)});
        // The data also carries text, so a line edit could paste it. The empty field below shows
        // it was imported, not pasted.
        mime.setText(wav);
        const QPoint at = search->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(search, &enter);
        QVERIFY(enter.isAccepted());
        // The drop overlay shows while a drag is over the window and goes once the drop lands.
        QVERIFY(window().findChild<QWidget *>(QStringLiteral("dropOverlay"))->isVisible());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(search, &drop);
        QVERIFY(!window().findChild<QWidget *>(QStringLiteral("dropOverlay"))->isVisible());
        QCOMPARE(search->text(), QString()); // not pasted as text
        QTRY_VERIFY_WITH_TIMEOUT(controller().selection().has_value(), 30000);
        QCOMPARE(controller().detail(), RootController::Detail::Page);
        // The title comes from the file name without its extension.
        QCOMPARE(controller().detailRecording()->title, QStringLiteral("dropped"));

        // The page opened without a transcript starts its transcription; here
        // the platform engine has no Japanese, so it ends saying so.
        const QString id = controller().detailRecording()->id;
        // find returns the model of the page's flows for this recording.
        const auto model = m_app->flows().find(id);
        QVERIFY(model);
        // The status is polled until it starts with the shown prefix, which marks the end of
        // transcription.
        QTRY_VERIFY_WITH_TIMEOUT(model->status().startsWith(QStringLiteral("文字に")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->flows().runningFlows(id), 0, 60000);

        // The page's ask button asks like the menu's command (shown only with claude).
        QSignalSpy asks(&AppEvents::instance(), &AppEvents::showAsk);
        auto *page = window().findChild<DetailView *>();
        QVERIFY(page);
        // Emitting askRequested directly reaches the handler even when the button is hidden
        // without the tool.
        emit page->toolbar()->askRequested();
        QCOMPARE(asks.size(), 1);
    }

    // Ctrl+Shift+R, a tone on both sides, Ctrl+Shift+R again: a new recording
    // is filed and selected, with its mix and both tracks.
    void recordThroughTheWindow()
    {
        if (!haveSound() || !test::haveTool(QStringLiteral("paplay")))
            QSKIP("needs the sound server of scripts/test-env");
        QSignalSpy toggles(&AppEvents::instance(), &AppEvents::toggleRecording);
        const QString tone = test::sandboxRoot() + QStringLiteral("/tone.wav");
        const QString micTone = test::sandboxRoot() + QStringLiteral("/mic.wav");
        makeTone(tone, 2.5, 440);
        makeTone(micTone, 2.5, 1000);

        QLineEdit *search = window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        search->setFocus();
        // The first press comes while the search field has the focus.
        press(search, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 1); // one action in two menus: one toggle
        QVERIFY(controller().recorder().recording());
        QVERIFY(window().findChild<QWidget *>(QStringLiteral("recordingPanel")));
        // While recording, the record button's text starts with 止める.
        QCOMPARE(window().findChild<QPushButton *>(QStringLiteral("recordButton"))->text().left(3),
                 QStringLiteral("止める"));

        QProcess system, mic;
        // The system tone plays to the default output; the mic tone plays to micsink.
        system.start(QStringLiteral("paplay"), {"--latency-msec=20", tone});
        mic.start(QStringLiteral("paplay"), {"--latency-msec=20", "-d", "micsink", micTone});
        // Both players get up to 20 s to finish. The extra 300 ms lets the tail of the tones reach
        // the recording.
        QTRY_VERIFY_WITH_TIMEOUT(system.state() == QProcess::NotRunning && mic.state() == QProcess::NotRunning,
                                 20000);
        QTest::qWait(300);

        QSignalSpy filed(&controller(), &RootController::filed);
        // The second press, on the window itself, stops the recording.
        press(&window(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 2);
        QVERIFY(!controller().recorder().recording());
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 1, 60000);
        // filed carries the new recording's id as an optional string in its first argument.
        const auto id = filed.first().first().value<std::optional<QString>>();
        QVERIFY(id);
        QCOMPARE(controller().selection(), id);
        QCOMPARE(controller().detail(), RootController::Detail::Page);
        const Recording recording = *controller().detailRecording();
        // The recording lists its two tracks, mic first and then system.
        QCOMPARE(recording.tracks, std::optional<QStringList>({QStringLiteral("mic.caf"), QStringLiteral("system.caf")}));
        QVERIFY(QFileInfo(recording.filePath(QStringLiteral("audio.m4a"))).size() > 0);
        // The tones lasted 2.5 s, so the filed recording must be longer than 2 s.
        QVERIFY(recording.duration > 2);
        QVERIFY(recording.title.startsWith(QStringLiteral("会議 ")));
    }
};

// Widgets need a QApplication. The offscreen main runs the window without a display.
HARKLOG_TEST_OFFSCREEN_MAIN(TestMainWindow, QApplication)
#include "test_main_window.moc"
