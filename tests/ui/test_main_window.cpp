// The application's window driven as a user would, offscreen, with the real
// recorder on the sound server of scripts/test-env.

#include "test_env.h"

#include "capture/meeting_recorder.h"
#include "library/library.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app/app_events.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"

#include <QAction>
#include <QApplication>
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

bool haveSound()
{
    return !qEnvironmentVariableIsEmpty("PULSE_SERVER");
}

void makeTone(const QString &path, double seconds, double frequency)
{
    QByteArray out;
    const QStringList args{"-n", "-r", "48000", "-c", "2", path, "synth", QString::number(seconds),
                           "sine", QString::number(frequency), "vol", "0.5"};
    QVERIFY2(test::run(QStringLiteral("sox"), args, &out) == 0, out.constData());
}

// What a text field does with Ctrl+K under the X11 key bindings (delete to
// the end of the line): it claims the key before any shortcut sees it. The
// offscreen platform's bindings do not, so the tests add it.
class ClaimsCtrlK : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
                event->accept();
                return true;
            }
        }
        return false;
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Application> m_app;
    int m_quits = 0;

    MainWindow &window() { return m_app->window(); }
    RootController &controller() { return m_app->controller(); }

    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(target, key, modifiers);
    }

private slots:
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        m_quits = 0;
        m_app = std::make_unique<Application>(QStringList{QStringLiteral("harklog"), QStringLiteral("-snapshot")});
        m_app->setQuitFunction([this] { ++m_quits; });
        m_app->show();
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }

    void cleanup()
    {
        if (m_app && controller().recorder().recording())
            controller().discardRecording();
        // A page's flows run on the program's models; let them end first.
        if (m_app)
            QTRY_VERIFY_WITH_TIMEOUT(!anyFlowRunning(), 60000);
        m_app.reset();
    }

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
        QHash<QKeySequence, QString> seen;
        for (QAction *action : window().findChildren<QAction *>() + m_app->findChildren<QAction *>()) {
            if (!action->isEnabled() || !action->isVisible())
                continue;
            for (const QKeySequence &key : action->shortcuts()) {
                const auto it = seen.constFind(key);
                QVERIFY2(it == seen.cend() || *it == action->objectName(), qPrintable(key.toString()));
                seen.insert(key, action->objectName());
            }
        }
        QVERIFY(seen.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)));
    }

    void askShortcutFromTextFields()
    {
        QSignalSpy asks(&AppEvents::instance(), &AppEvents::showAsk);
        QLineEdit *search = window().findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search);
        ClaimsCtrlK claims;
        search->installEventFilter(&claims);
        search->setFocus();
        search->setText(QStringLiteral("会議"));
        search->setCursorPosition(0);
        press(search, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(asks.size(), 1);
        QCOMPARE(search->text(), QStringLiteral("会議")); // not cut by the field's own Ctrl+K
        QCOMPARE(controller().sheet(), RootController::Sheet::None); // no claude tool here

        if (!haveSound())
            QSKIP("the memo editor needs a recording: needs the sound server of scripts/test-env");
        controller().startRecording();
        auto *memo = window().findChild<QPlainTextEdit *>(QStringLiteral("memoEditor"));
        QVERIFY(memo);
        memo->installEventFilter(&claims);
        memo->setFocus();
        press(memo, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(asks.size(), 2);
    }

    void sheetsOneAtATime()
    {
        QAction *setup = m_app->findChild<QAction *>(QStringLiteral("setupAction"));
        QVERIFY(setup);
        setup->trigger();
        QPointer<QDialog> first = window().openSheet();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        emit AppEvents::instance().showConnect(); // the open sheet stays the only one
        QCOMPARE(window().openSheet(), first.data());
        QCOMPARE(first->objectName(), QStringLiteral("setupSheet"));
        first->findChild<QPushButton *>(QStringLiteral("setupStartButton"))->click(); // its one way out
        QTRY_COMPARE(controller().sheet(), RootController::Sheet::None);
        QVERIFY(Preferences::instance().boolean(prefs::setupDone, false));
        m_app->findChild<QAction *>(QStringLiteral("connectAction"))->trigger();
        QTRY_VERIFY(window().openSheet() && window().openSheet() != first);
        QCOMPARE(window().openSheet()->objectName(), QStringLiteral("connectSheet"));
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
        QTRY_VERIFY((settings = QApplication::activeWindow()) && settings != &window());
        m_app->settingsAction()->trigger();
        QCOMPARE(QApplication::activeWindow(), settings);
        QTest::keyClick(settings, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(imports.size(), 1);
        QTest::keyClick(settings, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 1);
        if (controller().recorder().recording())
            controller().discardRecording();
    }

    void memoEditorIsTheRecordersMemo()
    {
        if (!haveSound())
            QSKIP("needs the sound server of scripts/test-env");
        controller().startRecording();
        QCOMPARE(controller().detail(), RootController::Detail::Panel);
        auto *memo = window().findChild<QPlainTextEdit *>(QStringLiteral("memoEditor"));
        QVERIFY(memo);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("next step"));
        QCOMPARE(controller().recorder().memo(), QStringLiteral("next step"));
        controller().recorder().setMemo(QStringLiteral("決定事項"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("決定事項"));
        // The panel's stop button stops and files once; it has no shortcut of its own.
        auto *stop = window().findChild<QPushButton *>(QStringLiteral("stopButton"));
        QVERIFY(stop);
        QVERIFY(stop->shortcut().isEmpty());
    }

    void quitAlert()
    {
        if (!haveSound())
            QSKIP("needs the sound server of scripts/test-env");
        // Nothing recorded: quitting needs no question.
        m_app->requestQuit();
        QCOMPARE(m_quits, 1);
        QVERIFY(!m_app->quitAlert());

        controller().startRecording();
        const QString folder = controller().recorder().folder();
        // Keep recording, by its button, by Esc, by Return (the default button).
        for (int way = 0; way < 3; ++way) {
            if (way == 0)
                m_app->requestQuit();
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
            QTRY_VERIFY(!m_app->quitAlert());
            QCOMPARE(m_quits, 1);
            QVERIFY(controller().recorder().recording());
        }

        m_app->requestQuit();
        QMessageBox *alert = m_app->quitAlert();
        QVERIFY(alert);
        alert->findChild<QPushButton *>(QStringLiteral("discardAndQuitButton"))->click();
        QTRY_COMPARE(m_quits, 2);
        QVERIFY(!controller().recorder().recording());
        QVERIFY(!QFileInfo::exists(folder)); // nothing is filed from it later
        QVERIFY(controller().library().items().isEmpty());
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
        mime.setText(wav);
        const QPoint at = search->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(search, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(window().findChild<QWidget *>(QStringLiteral("dropOverlay"))->isVisible());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(search, &drop);
        QVERIFY(!window().findChild<QWidget *>(QStringLiteral("dropOverlay"))->isVisible());
        QCOMPARE(search->text(), QString()); // not pasted as text
        QTRY_VERIFY_WITH_TIMEOUT(controller().selection().has_value(), 30000);
        QCOMPARE(controller().detail(), RootController::Detail::Page);
        QCOMPARE(controller().detailRecording()->title, QStringLiteral("dropped"));

        // The page opened without a transcript starts its transcription; here
        // the platform engine has no Japanese, so it ends saying so.
        const QString id = controller().detailRecording()->id;
        const auto model = m_app->flows().find(id);
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->status().startsWith(QStringLiteral("文字に")), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->flows().runningFlows(id), 0, 60000);

        // The page's ask button asks like the menu's command (shown only with claude).
        QSignalSpy asks(&AppEvents::instance(), &AppEvents::showAsk);
        auto *page = window().findChild<DetailView *>();
        QVERIFY(page);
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
        press(search, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 1); // one action in two menus: one toggle
        QVERIFY(controller().recorder().recording());
        QVERIFY(window().findChild<QWidget *>(QStringLiteral("recordingPanel")));
        QCOMPARE(window().findChild<QPushButton *>(QStringLiteral("recordButton"))->text().left(3),
                 QStringLiteral("止める"));

        QProcess system, mic;
        system.start(QStringLiteral("paplay"), {"--latency-msec=20", tone});
        mic.start(QStringLiteral("paplay"), {"--latency-msec=20", "-d", "micsink", micTone});
        QTRY_VERIFY_WITH_TIMEOUT(system.state() == QProcess::NotRunning && mic.state() == QProcess::NotRunning,
                                 20000);
        QTest::qWait(300);

        QSignalSpy filed(&controller(), &RootController::filed);
        press(&window(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(toggles.size(), 2);
        QVERIFY(!controller().recorder().recording());
        QTRY_COMPARE_WITH_TIMEOUT(filed.size(), 1, 60000);
        const auto id = filed.first().first().value<std::optional<QString>>();
        QVERIFY(id);
        QCOMPARE(controller().selection(), id);
        QCOMPARE(controller().detail(), RootController::Detail::Page);
        const Recording recording = *controller().detailRecording();
        QCOMPARE(recording.tracks, std::optional<QStringList>({QStringLiteral("mic.caf"), QStringLiteral("system.caf")}));
        QVERIFY(QFileInfo(recording.filePath(QStringLiteral("audio.m4a"))).size() > 0);
        QVERIFY(recording.duration > 2);
        QVERIFY(recording.title.startsWith(QStringLiteral("会議 ")));
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestMainWindow, QApplication)
#include "test_main_window.moc"
