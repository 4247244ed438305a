// The page's transcript and summary tabs and its toolbar, found by objectName,
// on a fixture recording with a stand-in speech engine.
#include "fake_claude.h"
#include "https_server.h"
#include "test_env.h"

#include "ui/detail/detail_model.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"
#include "ui/detail/detail_strings.h"
#include "ui/detail/page_flows.h"
#include "ui/detail/summary_tab.h"
#include "ui/detail/transcript_tab.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "library/summary_names.h"
#include "pipeline/whisper_model.h"
#include "platform/llm/local_model.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"
#include "ui/components/empty_card.h"
#include "ui/components/transcript_view.h"
#include "ui/sheets/confirm_model.h"
#include "ui/sheets/confirm_sheets.h"
#include "sharing/automation_store.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>
#include <QToolButton>
#include <QAbstractButton>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <sys/stat.h>

using namespace harklog;
namespace str = strings::detail;

namespace {

const QString kId = QStringLiteral("2025-06-02_103005");

// Counts the call through calls and waits 1 ms, so the result comes after an event-loop turn. It
// then returns one segment at 2.0 s, which is saved as the line "[00:02] 予算の話をします。" that later
// cases compare.
QCoro::Task<Result<TranscriptSegments>> speak(int *calls)
{
    ++*calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    TranscriptSegments segments{{2.0, QStringLiteral("予算の話をします。")}};
    co_return segments;
}

// The local summary used by automationSheetOverThePage, also delivered after a 1 ms wait.
QCoro::Task<Result<QString>> answer()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return QStringLiteral("## 要点\n- 予算");
}

QCoro::Task<QStringList> noTags()
{
    co_return QStringList();
}

// A recording 60 s long with an empty audio.m4a, written through Library::writeInfo. QVERIFY sits
// in lambdas so that the function can still return r.
Recording store()
{
    Recording r;
    r.id = kId;
    r.title = QStringLiteral("週次定例");
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
    r.duration = 60;
    r.audioName = QStringLiteral("audio.m4a");
    QDir().mkpath(r.folder());
    [&] { QVERIFY(Library::writeInfo(r).ok()); }();
    // The audio is there (empty: the stand-in engine reads nothing).
    QFile audio(r.filePath(r.audioName));
    // The QFile closes when it goes out of scope, leaving an empty file at the audio path.
    [&] { QVERIFY(audio.open(QIODevice::WriteOnly)); }();
    return r;
}

// Lets a stand-in through only once opened: a flow that waits.
class Gate : public QObject {
    Q_OBJECT
public:
    // Records whether open() has run, so a waiter that arrives after the signal does not wait for
    // one that already went.
    bool closed = true;
    void open()
    {
        closed = false;
        emit opened();
    }
signals:
    void opened();
};

// Suggests the single tag 予算, waiting on the gate only while it is still closed.
QCoro::Task<QStringList> tagsAfter(Gate *gate)
{
    if (gate->closed)
        co_await qCoro(gate, &Gate::opened);
    co_return QStringList{QStringLiteral("予算")};
}

// Truncates the file and checks that every byte was written.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns nullopt when the file cannot be opened for reading, so a missing file compares unequal
// to any content.
std::optional<QByteArray> bytesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// "会議メモ" and a line feed in Shift_JIS: not UTF-8.
const QByteArray kShiftJis = QByteArray::fromHex("89ef8b63838183820a");

// Builds the menu by emitting aboutToShow, then lists the entries in order without separators,
// marking disabled ones " (off)".
QStringList texts(QMenu *menu)
{
    emit menu->aboutToShow();
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out.append(a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return out;
}

} // namespace

class TestPageFlowViews : public QObject {
    Q_OBJECT

    int m_engineCalls = 0;

    // Starts from the standard services. The transcriber counts calls into m_engineCalls, the
    // platform speech method is chosen, and `claude` is reported absent. The local model is
    // unavailable with a reason, so summaries offer only the web assistants until a case changes
    // these.
    FlowServices services()
    {
        FlowServices s = FlowServices::standard();
        s.transcriber = [this](QString, ProgressFn) { return speak(&m_engineCalls); };
        s.sttMethod = [] { return prefs::sttMethodPlatform; };
        s.claudeFound = [] { return false; };
        s.localModelUnavailable = [] { return std::optional<QString>(QStringLiteral("使えません")); };
        return s;
    }

private slots:
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        // The template preference is cleared too, so each case starts from the default template
        // unless it sets one.
        Preferences::instance().remove(prefs::tpl);
        m_engineCalls = 0;
    }

    void transcriptTab()
    {
        store();
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        auto model = registry.model(kId);
        QList<double> seeks;
        // The seek callback only collects times; nothing here presses one.
        TranscriptTabView tab(model, &flows, WhisperModelDownloader::shared(), [&](double s) { seeks.append(s); });
        tab.show();

        auto *empty = tab.findChild<EmptyCard *>(QStringLiteral("transcriptEmpty"));
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("transcribeButton"));
        auto *menu = tab.findChild<QToolButton *>(QStringLiteral("transcribeMenu"));
        QVERIFY(empty && button && menu);
        QVERIFY(empty->isVisible() && button->isVisible());
        QVERIFY(!tab.findChild<QToolButton *>(QStringLiteral("copyTranscript"))->isVisible());
        QCOMPARE(menu->text(), str::transcribeMenuFirst);
        // The platform method is always offered. Installing whisper appears only when whisper is
        // available but its model is not installed, so the expected list follows the machine.
        QStringList entries{str::transcribePlatform};
        if (whisper::available() && !WhisperModelDownloader::shared().installed())
            entries.append(str::installWhisper);
        QCOMPARE(texts(menu->menu()), entries);

        // The click starts transcription at once. Before any event runs, the model is busy, the
        // button is hidden, the menu is disabled and the card says it is transcribing.
        button->click();
        QVERIFY(model->busy());
        QVERIFY(!button->isVisible());
        QVERIFY(!menu->isEnabled());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyCardTitle"))->text(), str::transcribing);
        // The transcriber's 1 ms wait makes the end come later. Exactly one call reaches it.
        QTRY_VERIFY(!model->busy());
        QCOMPARE(m_engineCalls, 1);

        // With a transcript, the card hides, copying and the seek hint appear, and the menu offers
        // transcribing again.
        QVERIFY(!empty->isVisible());
        QVERIFY(tab.findChild<QToolButton *>(QStringLiteral("copyTranscript"))->isVisible());
        QVERIFY(tab.findChild<QLabel *>(QStringLiteral("seekHint"))->isVisible());
        QCOMPARE(menu->text(), str::transcribeMenuAgain);
        auto *view = tab.findChild<TranscriptView *>(QStringLiteral("transcriptText"));
        QCOMPARE(view->text(), model->transcript());

        // A transcript edited by hand has no times to press.
        model->setTranscript(QStringLiteral("手で書いた文字起こし"));
        QVERIFY(!tab.findChild<QLabel *>(QStringLiteral("seekHint"))->isVisible());
    }

    void summaryTab()
    {
        const Recording rec = store();
        QVERIFY(fileio::writeTextAtomically(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n")).ok());
        // A summary exists only for the template 録音メモ, while the template chosen below is 議事録, so
        // the tab opens on an empty card naming 議事録.
        QVERIFY(fileio::writeTextAtomically(rec.filePath(summaryFileName(QStringLiteral("録音メモ"))), QStringLiteral("## 要点\n")).ok());
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("議事録"));
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        auto model = registry.model(kId);
        // load() reads the recording's files into the model before the tab is built.
        model->load();
        SummaryTabView tab(model, &flows);
        tab.show();

        auto *empty = tab.findChild<EmptyCard *>(QStringLiteral("summaryEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyCardTitle"))->text(), str::notSummarizedTitle);
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyCardMessage"))->text(),
                 QStringLiteral("「議事録」の形でまとめます。"));
        // Neither engine here: only the web assistants.
        QVERIFY(!tab.findChild<QPushButton *>(QStringLiteral("summarizeWithClaude")));
        QVERIFY(!tab.findChild<QPushButton *>(QStringLiteral("summarizeLocally")));
        QVERIFY(tab.findChild<QPushButton *>(QStringLiteral("openInAI_Gemini")));

        auto *templates = tab.findChild<QToolButton *>(QStringLiteral("templateMenu"));
        QCOMPARE(templates->text(), QStringLiteral("議事録"));
        // Every template is listed, and the one with a saved summary is marked as made. The chosen
        // 議事録, at index 1, is checked.
        QCOMPARE(texts(templates->menu()),
                 QStringList({QStringLiteral("録音メモ（作成済み）"), QStringLiteral("議事録"),
                              QStringLiteral("やることだけ"), QStringLiteral("3行まとめ"), QStringLiteral("考えの整理")}));
        QVERIFY(templates->menu()->actions().at(1)->isChecked());

        // Choosing 録音メモ shows its summary at once.
        templates->menu()->actions().at(0)->trigger();
        // The saved summary loads without running a flow, so the card hides and summarizing again
        // is offered.
        QTRY_COMPARE(model->summary(), QStringLiteral("## 要点\n"));
        QVERIFY(!empty->isVisible());
        QVERIFY(tab.findChild<QToolButton *>(QStringLiteral("summarizeAgain"))->isVisible());
    }

    void toolbarMenus()
    {
        const Recording rec = store();
        QVERIFY(fileio::writeTextAtomically(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n")).ok());
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        auto model = registry.model(kId);
        model->load();
        DetailToolbar toolbar(model, &flows);
        toolbar.show();

        // With no `claude` found, the ask button stays hidden.
        QVERIFY(!toolbar.findChild<QToolButton *>(QStringLiteral("askButton"))->isVisible());
        QMenu *share = toolbar.findChild<QToolButton *>(QStringLiteral("shareMenu"))->menu();
        // A transcript without a summary; a running flow changes nothing here.
        auto hold = model->holdBusy();
        // The busy hold shows that these entries depend on what exists, not on a running flow.
        // With no summary, sending, the thank-you menu, the own-AI section header and copying the
        // summary are off; the assistants, copying the transcript and export stay on.
        QCOMPARE(texts(share), QStringList({str::sendToSlack + QStringLiteral(" (off)"),
                                            str::thankYouMenu + QStringLiteral(" (off)"),
                                            str::ownAIOpenSection + QStringLiteral(" (off)"), QStringLiteral("Claude"),
                                            QStringLiteral("ChatGPT"), QStringLiteral("Gemini"),
                                            str::copySummary + QStringLiteral(" (off)"), str::copyTranscript,
                                            str::exportMarkdown}));
        QMenu *thanks = share->findChild<QMenu *>(QStringLiteral("thankYouMenu"));
        QCOMPARE(texts(thanks), QStringList{str::openInMailApp}); // no Gmail without the tool

        QMenu *more = toolbar.findChild<QToolButton *>(QStringLiteral("moreMenu"))->menu();
        // Tagging with AI is off here. Triggering the trash entry emits trashRequested exactly
        // once.
        QCOMPARE(texts(more), QStringList({str::revealInFolder, str::tagWithAI + QStringLiteral(" (off)"),
                                           str::moveToTrash}));
        QSignalSpy trash(model.get(), &DetailModel::trashRequested);
        more->findChild<QAction *>(QStringLiteral("moveToTrash"))->trigger();
        QCOMPARE(trash.size(), 1);
    }

    // Opening a page transcribes by itself only where "transcript.txt" is
    // missing or empty; a file that is there but cannot be read is kept as
    // it is, says why, and is replaced only when the person asks.
    void unreadableTranscriptIsKept_data()
    {
        // problem is the reason shown after the unreadable prefix; it is empty for the rows that
        // transcribe.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("transcribes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << "missing" << true << QString();
        QTest::newRow("empty") << "empty" << true << QString();
        QTest::newRow("Shift_JIS") << "sjis" << false << strings::library::notUtf8;
        // 33 << 20 is 34,603,008 bytes of 'a', that is 33 MiB.
        QTest::newRow("33 MB") << "large" << false << strings::library::tooLarge;
        QTest::newRow("FIFO") << "fifo" << false << strings::library::notRegularFile;
    }
    void unreadableTranscriptIsKept()
    {
        QFETCH(QString, kind);
        QFETCH(bool, transcribes);
        QFETCH(QString, problem);
        const Recording rec = store();
        const QString path = rec.filePath(QStringLiteral("transcript.txt"));
        std::optional<QByteArray> before;
        // The missing row writes nothing, so no file is there when the page opens.
        if (kind == u"empty")
            writeBytes(path, QByteArray());
        else if (kind == u"sjis")
            writeBytes(path, kShiftJis);
        else if (kind == u"large")
            writeBytes(path, QByteArray(33 << 20, 'a'));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A FIFO is never read here: opening it for reading would wait for a writer.
        if (kind != u"fifo")
            before = bytesOf(path);

        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        QWidget window;
        // The view is a child of window, which deletes it.
        auto *view = new DetailView(registry, library, kId, &window);
        window.resize(900, 700);
        window.show();
        DetailModel &model = view->model();

        // For a missing or empty file, opening the page alone starts one transcription. Its 2.0 s
        // segment is saved as "[00:02] …".
        if (transcribes) {
            QTRY_COMPARE(registry.runningFlows(kId), 0);
            QCOMPARE(m_engineCalls, 1);
            QCOMPARE(bytesOf(path), std::optional<QByteArray>(QStringLiteral("[00:02] 予算の話をします。").toUtf8()));
            return;
        }
        // 100 ms gives any automatic start time to happen; none may.
        QTest::qWait(100);
        QCOMPARE(m_engineCalls, 0);
        QCOMPARE(registry.runningFlows(kId), 0);
        // Readable rows must keep their exact bytes. The FIFO must still exist and still not be a
        // regular file.
        if (before)
            QCOMPARE(bytesOf(path), before);
        else
            QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
        // The status is the unreadable prefix followed by the row's reason, and the status row
        // shows it.
        const QString shown = str::transcriptUnreadablePrefix + problem;
        QCOMPARE(model.status(), shown);
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("statusRow"))->isVisible());

        // The transcript tab says the same, and offers "文字にする" in its menu and its card.
        model.setTab(DetailModel::TranscriptTab);
        auto *empty = window.findChild<EmptyCard *>(QStringLiteral("transcriptEmpty"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyCardTitle"))->text(), shown);
        auto *menu = window.findChild<QToolButton *>(QStringLiteral("transcribeMenu"));
        QCOMPARE(menu->text(), str::transcribeMenuFirst);
        auto *button = window.findChild<QPushButton *>(QStringLiteral("transcribeButton"));
        QVERIFY(button->isVisible());
        if (kind == u"fifo")
            return; // never written through: a FIFO is not a file to replace

        // Chosen by the person, the run replaces the file.
        button->click();
        // When the person asks, the run replaces the file. Afterwards the problem is cleared and
        // the card hides.
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        QCOMPARE(m_engineCalls, 1);
        QCOMPARE(bytesOf(path), std::optional<QByteArray>(QStringLiteral("[00:02] 予算の話をします。").toUtf8()));
        QVERIFY(model.transcriptProblem().isEmpty());
        QVERIFY(!empty->isVisible());
    }

    // While a content flow runs for the recording, no control that would
    // start another one can be pressed; one reached from a menu opened
    // before is refused out loud. AI tagging holds no busy mark, yet counts.
    void controlsFollowTheRunningFlow_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("withTranscript");
        QTest::addColumn<bool>("withSummary");
        QTest::addColumn<QStringList>("offered");
        // offered is what can be pressed before any flow runs. With a transcript and a summary,
        // that is summarizing again and the transcribe menu. With an unreadable transcript, it is
        // the transcribe menu and button. With a transcript alone, it is both engine buttons and
        // the menu.
        const QString menu = QStringLiteral("transcribeMenu"), again = QStringLiteral("summarizeAgain"),
                      button = QStringLiteral("transcribeButton"), claude = QStringLiteral("summarizeWithClaude"),
                      local = QStringLiteral("summarizeLocally");
        QTest::newRow("AI tagging") << "tag" << true << true << QStringList{again, menu};
        QTest::newRow("AI tagging, transcript unreadable") << "tag" << false << true << QStringList{menu, button};
        QTest::newRow("Claude summary") << "claude" << true << false << QStringList{claude, local, menu};
    }
    void controlsFollowTheRunningFlow()
    {
        QFETCH(QString, flow);
        QFETCH(bool, withTranscript);
        QFETCH(bool, withSummary);
        QFETCH(QStringList, offered);
        const Recording rec = store();
        writeBytes(rec.filePath(QStringLiteral("transcript.txt")),
                   withTranscript ? QByteArray("[00:01] 予算の話\n") : kShiftJis);
        if (withSummary)
            writeBytes(rec.filePath(summaryFileName(prefs::tplDefault)), QByteArray("## 要点\n"));
        test::FakeClaude fake;
        // FakeClaude is set to answer after 1500 ms, so the summary flow stays running through the
        // checks.
        fake.setReply({.out = "## 要点\n- 予算", .delayMs = 1500});
        Gate tags;
        FlowServices s = services();
        // Both engines are reported available, so their buttons exist.
        s.claudeFound = [] { return true; };
        s.localModelUnavailable = [] { return std::optional<QString>(); };
        // Tag suggestion waits on the gate, keeping the tagging flow running until tags.open().
        s.suggestTags = [&tags](QString, QStringList) { return tagsAfter(&tags); };
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, s);
        QWidget window;
        auto *view = new DetailView(registry, library, kId, &window);
        window.resize(900, 700);
        window.show();
        DetailModel &model = view->model();
        // Build both tabs, then come back to the summary.
        model.setTab(DetailModel::TranscriptTab);
        model.setTab(DetailModel::SummaryTab);
        const QStringList controls{QStringLiteral("summarizeAgain"), QStringLiteral("summarizeWithClaude"),
                                   QStringLiteral("summarizeLocally"), QStringLiteral("transcribeMenu"),
                                   QStringLiteral("transcribeButton")};
        // A control counts when it exists, is visible within its own tab and is enabled. Names
        // starting with 's' belong to the summary tab and the rest to the transcript tab, so the
        // tab not on screen does not make its controls look unusable.
        const auto usable = [&] {
            QStringList out;
            for (const QString &name : controls) {
                auto *b = window.findChild<QAbstractButton *>(name);
                const char *tab = name.startsWith(u's') ? "summaryTab" : "transcriptTab";
                if (b && b->isVisibleTo(window.findChild<QWidget *>(QString::fromLatin1(tab))) && b->isEnabled())
                    out.append(name);
            }
            return out;
        };
        QCOMPARE(usable(), offered);

        // A menu opened before the flow starts.
        QMenu *againMenu = window.findChild<QToolButton *>(QStringLiteral("summarizeAgain"))->menu();
        QMenu *transcribeMenu = window.findChild<QToolButton *>(QStringLiteral("transcribeMenu"))->menu();
        emit againMenu->aboutToShow();
        emit transcribeMenu->aboutToShow();
        // Menus are filled before the flow starts. A QPointer turns null if its entry is deleted
        // when a menu is rebuilt, and staleSummary is null when againLocally was never offered.
        QPointer<QAction> staleSummary = againMenu->findChild<QAction *>(QStringLiteral("againLocally"));
        QPointer<QAction> staleTranscribe = transcribeMenu->findChild<QAction *>(QStringLiteral("transcribePlatform"));

        if (flow == u"tag") {
            QMenu *more = window.findChild<QToolButton *>(QStringLiteral("moreMenu"))->menu();
            emit more->aboutToShow();
            QAction *tag = more->findChild<QAction *>(QStringLiteral("tagWithAI"));
            QVERIFY(tag->isEnabled());
            tag->trigger();
            // Tagging holds no busy mark, yet the registry counts it below.
            QVERIFY(!model.busy()); // the status row stays as it was
        } else {
            window.findChild<QPushButton *>(QStringLiteral("summarizeWithClaude"))->click();
            QVERIFY(model.busy());
        }
        QCOMPARE(registry.runningFlows(kId), 1);
        // With one flow running, none of the five controls can be pressed.
        QCOMPARE(usable(), QStringList());
        emit againMenu->aboutToShow();
        for (QAction *a : againMenu->actions())
            if (a->objectName() == u"againWithClaude" || a->objectName() == u"againLocally")
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        QMenu *more = window.findChild<QToolButton *>(QStringLiteral("moreMenu"))->menu();
        emit more->aboutToShow();
        // Tagging with AI is off as well, so a second tagging cannot start.
        QVERIFY(!more->findChild<QAction *>(QStringLiteral("tagWithAI"))->isEnabled());

        // Entries of menus that were open before: refused, and said so.
        if (staleSummary) {
            // A stale entry is refused with flowRefused in the status instead of starting
            // anything.
            staleSummary->trigger();
            QCOMPARE(model.status(), str::flowRefused);
        }
        // Cleared, so that the next check shows the transcribe entry set the refusal itself.
        model.setStatus(QString());
        QVERIFY(staleTranscribe);
        staleTranscribe->trigger();
        QCOMPARE(model.status(), str::flowRefused);
        // Still only one flow, and the speech engine was never called.
        QCOMPARE(registry.runningFlows(kId), 1);
        QCOMPARE(m_engineCalls, 0);

        // Releases the tagging flow; a summary flow ends after its 1.5 s delay. The 20 s limit
        // bounds either.
        tags.open();
        QTRY_COMPARE_WITH_TIMEOUT(registry.runningFlows(kId), 0, 20000);
        QTRY_VERIFY(!model.busy());
        // Once it ends, what it offered is offered again (a summary may have come).
        QVERIFY(usable().contains(QStringLiteral("transcribeMenu")));
    }

    // The ask button and the summary card's engine buttons follow what is
    // there now: `claude` installed or removed, the local model server gone,
    // seen when the window comes to the front or the page is shown again.
    void availabilityFollowsLive()
    {
        const Recording rec = store();
        writeBytes(rec.filePath(QStringLiteral("transcript.txt")), QByteArray("[00:01] 予算の話\n"));
        // The server answers every request with a model list holding one id, which is enough for
        // the local model to count as available.
        auto server = std::make_unique<test::HttpsServer>(false);
        QVERIFY(server->start());
        server->setHandler([](const test::HttpsServer::Request &) {
            return test::HttpsServer::Reply{200, R"({"data":[{"id":"gemma-3"}]})"};
        });
        Preferences::instance().remove(prefs::localModelName);
        Preferences::instance().setValue(prefs::localModelURL, server->url(QStringLiteral("/v1")).toString());
        // check() must report Available before the page opens, so the local engine's button starts
        // shown.
        QCOMPARE(QCoro::waitFor(llm::LocalModel::instance().check()), llm::Availability::Available);

        FlowServices s = services();
        const FlowServices standard = FlowServices::standard();
        // The live checks from the standard services replace the fixed ones from services(), so
        // the buttons follow `claude` and the server as they change.
        s.claudeFound = standard.claudeFound;
        s.localModelUnavailable = standard.localModelUnavailable;
        s.recheckLocalModel = standard.recheckLocalModel;
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, s);
        QWidget window;
        auto *view = new DetailView(registry, library, kId, &window);
        // The page's commands live in its host's tool bar, as in the main window.
        auto *host = new QVBoxLayout(&window);
        host->addWidget(view->toolbar());
        view->toolbar()->show();
        host->addWidget(view, 1);
        window.resize(900, 700);
        window.show();
        QWidget other;
        other.resize(200, 100);
        other.show();
        // Activating another window and then this one gives the window a fresh activation, which
        // is when availability is looked at again.
        const auto activate = [&] {
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        };
        // Replaced buttons wait for deletion, hidden: any one shown counts.
        const auto shown = [&](const char *name) {
            const auto buttons = window.findChildren<QAbstractButton *>(QString::fromLatin1(name));
            return std::any_of(buttons.begin(), buttons.end(), [&](QAbstractButton *b) { return b->isVisibleTo(&window); });
        };
        activate();
        // At first there is no `claude`, so only the local engine's button is offered.
        QVERIFY(!shown("askButton"));
        QVERIFY(!shown("summarizeWithClaude"));
        QVERIFY(shown("summarizeLocally"));

        // `claude` comes and the model server stops while the window is elsewhere.
        auto claude = std::make_unique<test::FakeClaude>();
        server.reset();
        QVERIFY(!shown("askButton")); // nothing looks until the window comes back
        activate();
        QVERIFY(shown("askButton"));
        QVERIFY(shown("summarizeWithClaude"));
        QTRY_VERIFY(!shown("summarizeLocally")); // the server is asked again; its answer comes later

        // `claude` goes while the page is away.
        claude.reset();
        // Hiding and showing the page brings the same recheck without any change of active window.
        view->hide();
        view->show();
        QVERIFY(!shown("askButton"));
        QVERIFY(!shown("summarizeWithClaude"));
        QVERIFY(shown("openInAI_Gemini")); // the web assistants stay
        // Removed so that later cases do not use the URL of a server that is gone.
        Preferences::instance().remove(prefs::localModelURL);
    }

    // The export as a person makes it: the save dialog, a name typed without
    // ".md", and the replace question for the file that is really there.
    void exportThroughTheSaveDialog()
    {
        const Recording rec = store();
        writeBytes(rec.filePath(QStringLiteral("transcript.txt")), QByteArray("[00:01] 予算の話\n"));
        // notes.txt.md is where the export lands once ".md" is added. notes.txt must be left as it
        // is.
        const QString folder = QDir::homePath();
        writeBytes(folder + QStringLiteral("/notes.txt.md"), QByteArray("前からある"));
        writeBytes(folder + QStringLiteral("/notes.txt"), QByteArray("別のファイル"));
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        QWidget window;
        auto *view = new DetailView(registry, library, kId, &window);
        window.resize(900, 700);
        window.show();

        QString asked;
        bool answered = false;
        // trigger() returns only after the dialogs have run, so a timer polls every 20 ms to
        // answer them. The file dialog gets notes.txt and Return, and the first message box is
        // recorded and answered.
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                name->setText(QStringLiteral("notes.txt"));
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && !answered) {
                // Only the first message box is recorded and answered.
                answered = true;
                asked = box->text();
                QCOMPARE(box->textFormat(), Qt::PlainText);
                // The replace button is pressed when present; otherwise the box is rejected.
                if (auto *replace = box->findChild<QPushButton *>(QStringLiteral("replaceExportConfirm")))
                    replace->click();
                else
                    box->reject();
            }
        });
        driver.start();
        QMenu *share = window.findChild<QToolButton *>(QStringLiteral("shareMenu"))->menu();
        emit share->aboutToShow();
        share->findChild<QAction *>(QStringLiteral("exportMarkdown"))->trigger();
        driver.stop();

        // The typed notes.txt became notes.txt.md, and the question names that file inside
        // direction isolates.
        QCOMPARE(asked, str::replaceQuestionOpen + QChar(0x2068) + QStringLiteral("notes.txt.md") + QChar(0x2069) +
                            str::replaceQuestionClose);
        // The existing notes.txt.md now holds the export, which starts with the title as a
        // heading. notes.txt is unchanged.
        QVERIFY(bytesOf(folder + QStringLiteral("/notes.txt.md"))->startsWith("# 週次定例\n"));
        QCOMPARE(bytesOf(folder + QStringLiteral("/notes.txt")), std::optional<QByteArray>(QByteArray("別のファイル")));
        // The status is the exported prefix plus the file name that was written.
        QCOMPARE(view->model().status(), str::exportedPrefix + QStringLiteral("notes.txt.md"));
    }

    // Rules that ask first open their sheet over the page that shows the recording.
    void automationSheetOverThePage()
    {
        const Recording rec = store();
        QVERIFY(fileio::writeTextAtomically(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n")).ok());
        // A rule with confirm set, saved as the only rule.
        AutomationRule asking = AutomationRule::make();
        asking.webhookURL = QStringLiteral("https://127.0.0.1:9/hook");
        asking.confirm = true;
        automation::save({asking});
        FlowServices s = services();
        s.localModelUnavailable = [] { return std::optional<QString>(); };
        // Local summarizing returns answer() and tagging returns no tags, so the summary flow
        // finishes on its own.
        s.summarizeLocally = [](QString, QString, QString, std::function<void(QString)>) { return answer(); };
        s.suggestTags = [](QString, QStringList) { return noTags(); };
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, s);
        QWidget window;
        auto *view = new DetailView(registry, library, kId, &window);
        window.resize(900, 700);
        window.show();

        // Returns true when the local summary starts. The asking rule's sheet appears later, as a
        // child of the window holding the page.
        QVERIFY(flows.summarizeOnMac(view->sharedModel()));
        QTRY_VERIFY(window.findChild<AutomationConfirmSheet *>());
        auto *sheet = window.findChild<AutomationConfirmSheet *>();
        // The sheet lists exactly the one saved rule.
        QCOMPARE(sheet->model()->rules(), QList<AutomationRule>{asking});
        QVERIFY(sheet->isVisible());
        sheet->close();
        // Saving an empty list removes the rule for the cases that follow.
        automation::save({});
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestPageFlowViews, QApplication)

#include "test_page_flow_views.moc"
