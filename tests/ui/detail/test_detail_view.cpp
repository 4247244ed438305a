// The recording page as a user meets it: widgets found by name, driven by
// keys and clicks, checked on disk.
#include "test_env.h"

#include "ui/detail/detail_header.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/flow_services.h"
#include "ui/detail/transcription_flow.h"
#include "pipeline/speech_strings.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/slides_file.h"
#include "ui/components/player.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolTip>
#include <QToolButton>

#include <QCoro/QCoroSignal>

#include <sys/stat.h>

using namespace harklog;

namespace {

const QString kId = QStringLiteral("2025-06-02_103005");

// Builds the recording every case starts from: a fixed id and title, ten seconds long, with
// audio.wav. The caller may change fields before anything reaches disk, so changed tracks,
// attendees or titles are what info.json holds. The function still returns the recording when a
// check inside fails, because QVERIFY can only return from the void lambdas that wrap it.
Recording storeFixture(const std::function<void(Recording &)> &change = {})
{
    Recording r;
    r.id = kId;
    r.title = QStringLiteral("週次定例");
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
    r.duration = 10;
    r.audioName = QStringLiteral("audio.wav");
    // Runs before the folder is made and before the recording is encoded, so every change made
    // here is written.
    if (change)
        change(r);
    QDir().mkpath(r.folder());
    // The extra key goes at the next write: it shows whether the page wrote.
    QJsonObject info = QJsonDocument::fromJson(*r.encode()).object();
    info.insert(QStringLiteral("untouched"), true);
    // The lambda gives QVERIFY a void function to return from: a failed write records the failure
    // and storeFixture goes on to return r.
    [&] { QVERIFY(fileio::writeAtomically(r.filePath(QStringLiteral("info.json")), QJsonDocument(info).toJson()).ok()); }();
    // Ten seconds of tone, so that the player has something to move in.
    [&] {
        QByteArray out;
        // sox writes a 16 kHz mono 440 Hz sine of 10 seconds at the recording's audio path. Its
        // output is kept only to print when the exit code is not 0.
        QVERIFY2(test::run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                                   QStringLiteral("-c"), QStringLiteral("1"), r.filePath(r.audioName),
                                                   QStringLiteral("synth"), QStringLiteral("10"), QStringLiteral("sine"),
                                                   QStringLiteral("440")},
                           &out) == 0,
                 out.constData());
    }();
    return r;
}

// Reads info.json for kId straight from disk, past the page and the library. A missing or
// unreadable file gives an empty object, so value() is empty and contains() is false.
QJsonObject infoOnDisk()
{
    const auto bytes = fileio::readBytes(Library::recordingsRoot() + u'/' + kId + QStringLiteral("/info.json"));
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// True once info.json lacks the fixture's "untouched" key, which happens only when something
// rewrote it. A missing file also counts as rewritten, since its empty object lacks the key.
bool rewritten()
{
    return !infoOnDisk().contains(QStringLiteral("untouched"));
}

// Makes the parent folders first, then replaces any content. A failed open records a failure and
// writes nothing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Types text as key presses carrying it (QTest's own typing knows ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // Each QChar goes as its own key click with Key_unknown and the character as its text, so the
    // widget sees typed input for Japanese and full-width characters.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <typename T = QWidget>
T *child(QWidget *root, const QString &name)
{
    // findChild searches every descendant, not only direct children. The warning names a missing
    // widget before its null pointer reaches the caller.
    T *found = root->findChild<T *>(name);
    if (!found)
        qWarning("no widget named %s", qPrintable(name));
    return found;
}

// A page in a window of its own, as the main window would show it.
struct Page {
    // Declared before registry, which is built from it: members initialise in declaration order.
    // view, declared last, is destroyed first, while the registry and library still exist.
    Library library;
    FlowRegistry registry{library};
    std::unique_ptr<DetailView> view;

    void open()
    {
        // A second call replaces the view held before; the old one is destroyed once the new one
        // is made.
        view = std::make_unique<DetailView>(registry, library, kId);
        view->resize(1000, 800);
        view->show();
        // Waits for exposure so that visibility, focus and grabbed images describe a page that is
        // really shown.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    QWidget *w(const QString &name) { return child(view.get(), name); }
};

// A bare signal source: the flow in pageGoneWhileFlowWaits suspends on opened() until the case
// emits it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

} // namespace

class TestDetailView : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each case and each data row, so every run starts with an empty
    // recordings folder.
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
    }

    // Audio files are opened only when they are regular files really inside
    // the library: a link leading out, a FIFO or a folder in their place is
    // neither played (nor probed for its length) nor transcribed, and
    // opening the page does not hang on the FIFO.
    void audioOnlyFromTheLibrary_data()
    {
        // name is relative to the recording folder. kind picks what takes its place: a copy, a
        // symbolic link to a file outside, a FIFO or a folder.
        QTest::addColumn<QString>("name"); // the file put in place
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain audio.wav") << "audio.wav" << "plain" << true;
        QTest::newRow("audio.wav links outside") << "audio.wav" << "link" << false;
        QTest::newRow("audio.m4a links outside") << "audio.m4a" << "link" << false;
        QTest::newRow("audio.m4a is a FIFO") << "audio.m4a" << "fifo" << false;
        QTest::newRow("audio.m4a is a folder") << "audio.m4a" << "folder" << false;
        QTest::newRow("plain tracks") << "mic.caf" << "plain" << true;
        QTest::newRow("mic.caf links outside") << "mic.caf" << "link" << false;
        QTest::newRow("system.caf is a FIFO") << "system.caf" << "fifo" << false;
    }
    void audioOnlyFromTheLibrary()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        // Rows naming a .caf file cover the per-track case: the recording gets two tracks, and
        // audio.wav stays as it is.
        const bool track = name.endsWith(QLatin1String(".caf"));
        Recording r = storeFixture([&](Recording &rec) {
            if (track)
                rec.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        });
        // Ten seconds of tone outside the library.
        QTemporaryDir outside;
        const QString elsewhere = outside.filePath(QStringLiteral("elsewhere.wav"));
        QVERIFY(QFile::copy(r.filePath(r.audioName), elsewhere));
        // Each track starts as a copy of the outside tone; the row's own track is replaced below.
        if (track) {
            for (const QString &t : *r.tracks)
                QVERIFY(QFile::copy(elsewhere, r.filePath(t)));
        } else {
            // Otherwise the recording points at the row's file name and info.json is rewritten, so
            // the page opens that name instead of audio.wav.
            r.audioName = name;
            QVERIFY(Library::writeInfo(r).ok());
        }
        const QString path = r.filePath(name);
        // Whatever stands at the path is removed first, so a link, FIFO or folder can be made
        // there. For the audio.wav rows this removes the fixture's own tone.
        QFile::remove(path);
        if (kind == u"plain")
            QVERIFY(QFile::copy(elsewhere, path));
        else if (kind == u"link")
            QVERIFY(QFile::link(elsewhere, path));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));

        Page page;
        page.open();
        // Track rows still play from the untouched audio.wav, so even a bad track leaves a player
        // holding the 10-second tone. The 9.5 limit allows a length read slightly under 10.
        const bool playable = usable || track; // the tracks play through audio.wav
        QCOMPARE(page.view->player().duration() > 9.5, playable);

        QStringList transcribed;
        FlowServices services = FlowServices::standard();
        // Records the file name of each call and returns no segments. No speech engine runs, and
        // the list shows which files the flow handed on.
        services.transcriber = [&transcribed](QString file, ProgressFn) -> QCoro::Task<Result<TranscriptSegments>> {
            transcribed << QFileInfo(file).fileName();
            TranscriptSegments none;
            co_return none;
        };
        // waitFor runs the event loop until the transcription coroutine finishes on the registry's
        // model for kId.
        QCoro::waitFor(flows::transcribe(page.registry.model(kId), false, services));
        if (usable) {
            // Both tracks are handed on, system.caf before mic.caf; for a single file, only the
            // row's name.
            QCOMPARE(transcribed, track ? (QStringList{QStringLiteral("system.caf"), QStringLiteral("mic.caf")})
                                        : QStringList{name});
        } else {
            QCOMPARE(transcribed, QStringList{});
            // The failure reaches the model's status as the usual failure prefix plus the
            // audio-open message, and no transcript.txt appears.
            QCOMPARE(page.view->model().status(),
                     QStringLiteral("文字にできませんでした：") + strings::speech::audioOpenFailed);
            QVERIFY(!QFileInfo::exists(r.filePath(QStringLiteral("transcript.txt"))));
        }
        page.view->leave();
    }

    void statusRow_data()
    {
        // Expected: the row shows whenever the model is busy or has a status. The spinner replaces
        // the check mark only while busy, and the close button appears only for a status shown
        // while idle.
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rowShown");
        QTest::addColumn<bool>("spinner");
        QTest::addColumn<bool>("closeShown");
        QTest::newRow("idle, no status") << false << QString() << false << false << false;
        QTest::newRow("idle, status") << false << QStringLiteral("文字にしました（標準・12秒）") << true << false << true;
        QTest::newRow("busy, no status") << true << QString() << true << true << false;
        QTest::newRow("busy, status") << true << QStringLiteral("文字にしています") << true << true << false;
    }
    void statusRow()
    {
        QFETCH(bool, busy);
        QFETCH(QString, status);
        QFETCH(bool, rowShown);
        QFETCH(bool, spinner);
        QFETCH(bool, closeShown);
        storeFixture();
        Page page;
        page.open();
        DetailModel &m = page.view->model();
        // A default BusyHold holds nothing. Assigned from holdBusy(), it keeps the model busy
        // until it goes out of scope at the end of the case.
        DetailModel::BusyHold hold;
        if (busy)
            hold = m.holdBusy();
        m.setStatus(status);
        QCOMPARE(page.w("statusRow")->isVisible(), rowShown);
        // A hidden row hides its children too, so nothing more is checked.
        if (!rowShown)
            return;
        QCOMPARE(page.w("statusSpinner")->isVisible(), spinner);
        QCOMPARE(page.w("statusCheck")->isVisible(), !spinner);
        QCOMPARE(page.w("statusClose")->isVisible(), closeShown);
        QCOMPARE(child<QLabel>(page.view.get(), "statusText")->text(), status);
    }

    void closeButtonClearsStatus()
    {
        storeFixture();
        Page page;
        page.open();
        page.view->model().setStatus(QStringLiteral("コピーしました"));
        auto *close = child<QToolButton>(page.view.get(), "statusClose");
        QCOMPARE(close->toolTip(), QStringLiteral("閉じる"));
        // The click empties the model's status; with the model idle, the row then hides.
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(page.view->model().status(), QString());
        QVERIFY(!page.w("statusRow")->isVisible());
    }

    void pageOpensWithNothingFocusedAndItsTabs()
    {
        storeFixture();
        const QString folder = Library::recordingsRoot() + u'/' + kId;
        // Two slide entries are written, and neither picture file exists. The slides tab label
        // counts entries, so it ends in 2.
        QVERIFY(slides::write(folder, {{QStringLiteral("a_1.jpg"), 1, QStringLiteral("表紙")},
                                       {QStringLiteral("b_75.jpg"), 75, QString()}})
                    .ok());
        Page page;
        page.open();
        // qWait(0) runs pending events, so focus set by a queued call has landed before it is
        // read.
        QTest::qWait(0);
        QWidget *focused = QApplication::focusWidget();
        // Only nothing, or the page itself, may hold focus. The message names any other widget
        // that took it.
        QVERIFY2(!focused || focused == page.view.get(), focused ? qPrintable(focused->objectName()) : "");
        QCOMPARE(child<QWidget>(page.view.get(), "tab3")->property("text").toString(), QStringLiteral("画面の資料 2"));
        QVERIFY(page.w("summaryTab")->isVisible());
    }

    void returnInTitleSaves()
    {
        storeFixture();
        Page page;
        page.open();
        auto *title = child<QPlainTextEdit>(page.view.get(), "titleEditor");
        title->setFocus();
        title->moveCursor(QTextCursor::End);

        // Text that an input method commits (its Return never reaches the field) is not saved.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("・月曜"));
        // Sent directly, the input method event adds its text to the title with no key event.
        // info.json keeps its untouched key.
        QApplication::sendEvent(title, &commit);
        QCOMPARE(title->toPlainText(), QStringLiteral("週次定例・月曜"));
        QVERIFY(!rewritten());

        // Return saves the title instead of entering a line break.
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(title->toPlainText(), QStringLiteral("週次定例・月曜")); // no line break typed
        QCOMPARE(infoOnDisk().value("title").toString(), QStringLiteral("週次定例・月曜"));
    }

    void leavingSavesAnEditedTitleOnce()
    {
        storeFixture();
        Page page;
        page.open();
        auto *title = child<QPlainTextEdit>(page.view.get(), "titleEditor");
        title->setPlainText(QStringLiteral("新しい題"));
        QVERIFY(!rewritten());
        // Only leave() writes the edited title. The library's items() is checked as well, so the
        // saved title reaches the list and not just info.json.
        page.view->leave();
        QCOMPARE(infoOnDisk().value("title").toString(), QStringLiteral("新しい題"));
        QCOMPARE(page.library.items().first().title, QStringLiteral("新しい題"));
    }

    void tagField()
    {
        storeFixture();
        Page page;
        page.open();
        auto *field = child<QLineEdit>(page.view.get(), "tagField");
        QCOMPARE(field->placeholderText(), QStringLiteral("タグを足す"));
        field->setFocus();
        // Leading and trailing spaces, and a full-width ＃ before the name.
        typeText(field, QStringLiteral(" ＃営業 "));
        // Focus leaving the field adds nothing.
        child<QPlainTextEdit>(page.view.get(), "titleEditor")->setFocus();
        QCOMPARE(field->text(), QStringLiteral(" ＃営業 "));
        QVERIFY(page.view->model().tags().isEmpty());
        QVERIFY(!rewritten());

        field->setFocus();
        // Return adds the tag: " ＃営業 " is stored as "営業", without the spaces or the ＃, and the
        // field is emptied.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        QCOMPARE(infoOnDisk().value("tags").toVariant().toStringList(), QStringList{QStringLiteral("営業")});
        // There is one chip per tag, and all chips share this object name.
        QList<QWidget *> chips = page.view->findChildren<QWidget *>(QStringLiteral("tagChip"));
        QCOMPARE(chips.size(), 1);

        // The chip's remove button takes the tag away again.
        QTest::mouseClick(chips.first()->findChild<QToolButton *>(QStringLiteral("chipRemove")), Qt::LeftButton);
        // QTRY waits for the chip to go, as it may be deleted later rather than at once. With no
        // tags left, the "tags" key is dropped from info.json rather than written empty.
        QTRY_VERIFY(page.view->findChildren<QWidget *>(QStringLiteral("tagChip")).isEmpty());
        QVERIFY(!infoOnDisk().contains(QStringLiteral("tags")));
    }

    // Tags are added and removed from the keyboard alone: Shift+Tab from the
    // field reaches the last tag's remove button, which shows its focus;
    // Space removes the tag and the focus stays in the row.
    void tagsFromTheKeyboard()
    {
        storeFixture();
        Page page;
        page.open();
        // The window must be active for clicks and key presses to move keyboard focus.
        page.view->activateWindow();
        auto *field = child<QLineEdit>(page.view.get(), "tagField");
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        // Tags are typed and added in this order, and tags() keeps that order.
        for (const QString &tag : {QStringLiteral("予算"), QStringLiteral("営業"), QStringLiteral("定例")}) {
            typeText(field, tag);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QTRY_COMPARE(page.view->model().tags(), (QStringList{QStringLiteral("予算"), QStringLiteral("営業"), QStringLiteral("定例")}));
        QVERIFY(field->hasFocus());

        // Returns the remove button of the chip at index, or null while that chip does not exist
        // yet.
        const auto removeOf = [&](int index) {
            QWidget *chip = page.view->findChildren<QWidget *>(QStringLiteral("tagChip")).value(index);
            return chip ? chip->findChild<QToolButton *>(QStringLiteral("chipRemove")) : nullptr;
        };
        // Chips may be laid out after their tag is added, so this waits for the third chip's
        // button to be visible before tabbing to it.
        QTRY_VERIFY(removeOf(2) && removeOf(2)->isVisible());
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        QToolButton *remove = removeOf(2);
        QVERIFY2(remove->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing")));
        // A snapshot of the button while it has focus. After focus moves on, its look must differ,
        // which shows that focus is drawn.
        const QImage focusedLook = remove->grab().toImage();
        QTest::keyClick(remove, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(removeOf(1)->hasFocus());
        QVERIFY2(remove->grab().toImage() != focusedLook, "the focused remove button looks like the others");

        // Space on the middle chip's button removes 営業, both in the model and on disk, and the
        // remaining tags keep their order.
        QTest::keyClick(removeOf(1), Qt::Key_Space);
        QTRY_COMPARE(page.view->model().tags(), (QStringList{QStringLiteral("予算"), QStringLiteral("定例")}));
        QCOMPARE(infoOnDisk().value("tags").toVariant().toStringList(), (QStringList{QStringLiteral("予算"), QStringLiteral("定例")}));
        // The next tag's button has the focus now; Space again, then the field.
        QTRY_VERIFY(removeOf(1) && removeOf(1)->hasFocus());
        QTest::keyClick(removeOf(1), Qt::Key_Space);
        QTRY_COMPARE(page.view->model().tags(), QStringList{QStringLiteral("予算")});
        QTRY_VERIFY(field->hasFocus());
    }

    void folderMenuAndNewFolder()
    {
        // The recording starts in the folder 社内, so the menu shows that folder checked.
        storeFixture([](Recording &r) { r.group = QStringLiteral("社内"); });
        Page page;
        page.open();
        auto *button = child<QToolButton>(page.view.get(), "folderMenuButton");
        QCOMPARE(button->accessibleName(), QStringLiteral("社内"));
        QMenu *menu = button->menu();
        // Emitting aboutToShow builds the entries without popping the menu up.
        emit menu->aboutToShow();
        QStringList texts;
        // Separators become "-" and checked entries gain a ✓, so one list captures both order and
        // state.
        for (QAction *a : menu->actions())
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "✓" : ""));
        QCOMPARE(texts, (QStringList{"社内✓", "-", "新しいフォルダ…", "フォルダから外す"}));

        // Index 2 is the new-folder entry. Its dialog is found as the active modal widget once
        // trigger returns.
        menu->actions().at(2)->trigger();
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("newFolderDialog"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("newFolderName"));
        QCOMPARE(name->placeholderText(), QStringLiteral("フォルダの名前"));
        name->setFocus();
        // A full-width space in front and an ASCII space behind. The saved group is trimmed to 企画,
        // and the button's accessible name follows.
        typeText(name, QStringLiteral("　企画 "));
        QTest::keyClick(name, Qt::Key_Return); // "作る" is the default button
        QCOMPARE(infoOnDisk().value("group").toString(), QStringLiteral("企画"));
        QCOMPARE(button->accessibleName(), QStringLiteral("企画"));

        emit menu->aboutToShow();
        // The last entry removes the group: info.json loses the "group" key, and the button names
        // no folder.
        menu->actions().constLast()->trigger(); // "フォルダから外す"
        QVERIFY(!infoOnDisk().contains(QStringLiteral("group")));
        QCOMPARE(button->accessibleName(), QStringLiteral("フォルダなし"));
    }

    void memoTypedIsOnDisk()
    {
        const Recording r = storeFixture();
        const QString memo = r.filePath(QStringLiteral("memo.txt"));
        writeFile(memo, "  \n"); // blank: any write would remove it
        Page page;
        page.open();
        // tab2 holds the memo editor.
        QTest::mouseClick(child<QWidget>(page.view.get(), "tab2"), Qt::LeftButton);
        auto *editor = child<QPlainTextEdit>(page.view.get(), "memoEditor");
        QVERIFY(editor->isVisible());
        // The blank file is still there, so showing the memo did not write it.
        QVERIFY(QFile::exists(memo)); // showing the memo wrote nothing
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        typeText(editor, QStringLiteral("決定"));
        // Typing is saved as it happens: the file holds the original blank line followed by 決定,
        // with nothing trimmed.
        QCOMPARE(fileio::readText(memo).value_or(QString()), QStringLiteral("  \n決定"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        // An emptied memo is removed from disk rather than kept as an empty file.
        QVERIFY(!QFile::exists(memo));
    }

    void slideTimePlaysFromThere()
    {
        const Recording r = storeFixture();
        // A picture exists only for the first slide; the second entry names a file that is never
        // made.
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QDir().mkpath(r.filePath(QStringLiteral("slides")));
        // The first slide is at 5 s with two lines of text; the second is at 7 s with no text.
        QVERIFY(picture.save(r.filePath(QStringLiteral("slides/0001_00005.jpg"))));
        QVERIFY(slides::write(r.folder(), {{QStringLiteral("0001_00005.jpg"), 5, QStringLiteral("一行目\n二行目")},
                                           {QStringLiteral("gone_00007.jpg"), 7, QString()}})
                    .ok());
        Page page;
        page.open();
        QTest::mouseClick(child<QWidget>(page.view.get(), "tab3"), Qt::LeftButton);
        QVERIFY(page.w("slidesTab")->isVisible());
        const auto cards = page.view->findChildren<QWidget *>(QStringLiteral("slideCard"));
        QCOMPARE(cards.size(), 2);
        // A picture that is gone leaves its card with the time and the text.
        QVERIFY(cards.at(0)->findChild<QWidget *>(QStringLiteral("slidePicture")));
        QVERIFY(!cards.at(1)->findChild<QWidget *>(QStringLiteral("slidePicture")));
        auto *time = cards.at(0)->findChild<QAbstractButton *>(QStringLiteral("slideTime"));
        // 5 seconds is shown as minutes and seconds, 0:05.
        QCOMPARE(time->text(), QStringLiteral("0:05"));
        QCOMPARE(time->toolTip(), QStringLiteral("このときの声を聞く"));

        QTest::mouseClick(time, Qt::LeftButton);
        Player &player = page.view->player();
        QVERIFY(player.playing());
        // Clicking the time starts playback at the slide's 5 s. The 4.9 to 5.3 window leaves room
        // for playback moving on before the check.
        QVERIFY2(player.current() >= 4.9 && player.current() <= 5.3, qPrintable(QString::number(player.current())));
        page.view->leave();
        // leave() stops playback.
        QVERIFY(!player.playing());
    }

    void trashDialogNamesStoredTitle()
    {
        const Recording r = storeFixture();
        Page page;
        page.open();
        // The title is edited but not saved, so the dialog must still name the title stored on
        // disk.
        child<QPlainTextEdit>(page.view.get(), "titleEditor")->setPlainText(QStringLiteral("編集中の題"));
        page.view->model().requestTrash();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("trashDialog"));
        // The title sits between U+2068 and U+2069, Unicode's first-strong isolate and its pop, so
        // its text direction cannot spill into the question around it.
        QCOMPARE(box->text(), QStringLiteral("「\u2068週次定例\u2069」をゴミ箱に入れますか？"));
        QCOMPARE(box->informativeText(), QStringLiteral("ゴミ箱から戻せます。"));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("trashConfirm")), Qt::LeftButton);
        // Confirming removes the folder, drops the item from the library and stops the player.
        QVERIFY(!QFileInfo::exists(r.folder()));
        QVERIFY(page.library.items().isEmpty());
        QVERIFY(!page.view->player().playing());
        // Leaving afterwards makes nothing again.
        page.view->leave();
        QVERIFY(!QFileInfo::exists(r.folder()));
    }

    // Names from calendar invitations and titles are data: the attendee tool
    // tip and the trash question show them as stored, and nothing they name
    // is read (a FIFO would hang the window, /dev/zero would end it).
    void dataNeverBecomesMarkup_data()
    {
        QTest::addColumn<QStringList>("attendees");
        // Every row names the same FIFO path. The case makes it only when missing, so later rows
        // reuse it.
        const QString fifo = test::sandboxRoot() + QStringLiteral("/pipe");
        QTest::newRow("picture of /dev/zero") << QStringList{QStringLiteral("<img src=\"/dev/zero\">")};
        QTest::newRow("picture of a FIFO") << QStringList{QStringLiteral("<img src=\"%1\">").arg(fifo)};
        QTest::newRow("FIFO path") << QStringList{fifo};
        QTest::newRow("ampersand") << QStringList{QStringLiteral("AT&T")};
        QTest::newRow("two lines") << QStringList{QStringLiteral("<b>佐藤</b>"), QStringLiteral("山田 <yamada@example.com>")};
    }
    void dataNeverBecomesMarkup()
    {
        QFETCH(QStringList, attendees);
        const QString fifo = test::sandboxRoot() + QStringLiteral("/pipe");
        if (!QFileInfo::exists(fifo))
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The title is every attendee joined by line breaks, so the tool tip and the trash
        // question carry the same text.
        const QString hostile = attendees.join(u'\n');
        storeFixture([&](Recording &r) {
            r.attendees = attendees;
            r.title = hostile;
        });
        Page page;
        page.open();

        // The tool tip, shown as a person would see it.
        QWidget *item = page.w(QStringLiteral("metaAttendees"));
        QVERIFY(item->isVisible());
        const QPoint centre = item->rect().center();
        // A ToolTip help event at the item's centre, with local and global positions, asks the
        // widget for its tip as hovering would.
        QHelpEvent help(QEvent::ToolTip, centre, item->mapToGlobal(centre));
        QApplication::sendEvent(item, &help);
        QLabel *tip = nullptr;
        // QTipLabel is Qt's own top-level label for tool tips. QTRY retries until a visible one
        // exists.
        QTRY_VERIFY((tip = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    return static_cast<QLabel *>(w);
            return static_cast<QLabel *>(nullptr);
        }()));
        // What the tip shows: its text as rich text only where it looks so.
        QTextDocument shown;
        // Mirrors how QLabel reads its text: rich when set so, or, for AutoText, when
        // Qt::mightBeRichText judges that it looks like markup.
        const bool rich = tip->textFormat() == Qt::RichText
            || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()));
        if (rich)
            shown.setHtml(tip->text());
        else
            shown.setPlainText(tip->text());
        // What a person reads must equal the raw names: tags such as <b> or <img> appear as
        // characters, and AT&T keeps its ampersand.
        QCOMPARE(shown.toPlainText(), hostile);
        QToolTip::hideText();

        // The trash question built from the title.
        page.view->model().requestTrash();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Plain text is required both on the box and on its inner label, qt_msgbox_label, so
        // markup in the title is never interpreted.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("「") + QChar(0x2068) + hostile + QChar(0x2069) +
                                  QStringLiteral("」をゴミ箱に入れますか？"));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), box->text());
        // Rejected, so nothing goes to the trash.
        box->reject();
    }

    // A flow outlives its page: it finishes on the model, and a page opened
    // again shows where it stands.
    void pageGoneWhileFlowWaits()
    {
        storeFixture();
        // Gives the recording a transcript before the page opens.
        writeFile(Library::recordingsRoot() + u'/' + kId + QStringLiteral("/transcript.txt"), "[0:00] 自分: はい\n");
        Page page;
        page.open();
        Gate gate;
        bool done = false;
        // Started as a Content flow on the page's shared model: it marks the model busy, sets a
        // status, and suspends on the gate before finishing.
        page.registry.start(page.view->sharedModel(), FlowRegistry::Kind::Content,
                            [&gate, &done](std::shared_ptr<DetailModel> m) -> QCoro::Task<> {
                                auto hold = m->holdBusy();
                                m->setStatus(QStringLiteral("Claudeでまとめています（30秒ほど）"));
                                co_await qCoro(&gate, &Gate::opened);
                                m->setSummary(QStringLiteral("できた"));
                                m->setStatus(QStringLiteral("Claudeでまとめました（3秒）"));
                                done = true;
                            });
        // The page is left and destroyed while the flow is suspended. The flow's own shared_ptr
        // keeps the model alive.
        page.view->leave();
        page.view.reset();

        page.open();
        // The reopened page shows the spinner and the running status, read from the model the flow
        // still holds.
        QVERIFY(page.w("statusSpinner")->isVisible());
        QCOMPARE(child<QLabel>(page.view.get(), "statusText")->text(), QStringLiteral("Claudeでまとめています（30秒ほど）"));
        page.view.reset(); // gone again before the answer comes
        // Resumes the flow with no page open. It still writes the summary and status to the model
        // and sets done.
        emit gate.opened();
        QTRY_VERIFY(done);
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestDetailView, QApplication)

#include "test_detail_view.moc"
