// The page's transcript and summary tabs and its toolbar, found by objectName,
// on a fixture recording with a stand-in speech engine.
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
#include "library/summary_names.h"
#include "pipeline/whisper_model.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/whisper/whisper_api.h"
#include "ui/components/empty_card.h"
#include "ui/components/transcript_view.h"
#include "ui/sheets/confirm_model.h"
#include "ui/sheets/confirm_sheets.h"
#include "sharing/automation_store.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>
#include <QToolButton>

#include <QCoro/QCoroTimer>

using namespace harklog;
namespace str = strings::detail;

namespace {

const QString kId = QStringLiteral("2025-06-02_103005");

QCoro::Task<Result<TranscriptSegments>> speak(int *calls)
{
    ++*calls;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    TranscriptSegments segments{{2.0, QStringLiteral("予算の話をします。")}};
    co_return segments;
}

QCoro::Task<Result<QString>> answer()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return QStringLiteral("## 要点\n- 予算");
}

QCoro::Task<QStringList> noTags()
{
    co_return QStringList();
}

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
    [&] { QVERIFY(audio.open(QIODevice::WriteOnly)); }();
    return r;
}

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
        TranscriptTabView tab(model, &flows, WhisperModelDownloader::shared(), [&](double s) { seeks.append(s); });
        tab.show();

        auto *empty = tab.findChild<EmptyCard *>(QStringLiteral("transcriptEmpty"));
        auto *button = tab.findChild<QPushButton *>(QStringLiteral("transcribeButton"));
        auto *menu = tab.findChild<QToolButton *>(QStringLiteral("transcribeMenu"));
        QVERIFY(empty && button && menu);
        QVERIFY(empty->isVisible() && button->isVisible());
        QVERIFY(!tab.findChild<QToolButton *>(QStringLiteral("copyTranscript"))->isVisible());
        QCOMPARE(menu->text(), str::transcribeMenuFirst);
        QStringList entries{str::transcribePlatform};
        if (whisper::available() && !WhisperModelDownloader::shared().installed())
            entries.append(str::installWhisper);
        QCOMPARE(texts(menu->menu()), entries);

        button->click();
        QVERIFY(model->busy());
        QVERIFY(!button->isVisible());
        QVERIFY(!menu->isEnabled());
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyCardTitle"))->text(), str::transcribing);
        QTRY_VERIFY(!model->busy());
        QCOMPARE(m_engineCalls, 1);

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
        QVERIFY(fileio::writeTextAtomically(rec.filePath(summaryFileName(QStringLiteral("録音メモ"))), QStringLiteral("## 要点\n")).ok());
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("議事録"));
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, services());
        auto model = registry.model(kId);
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
        QCOMPARE(texts(templates->menu()),
                 QStringList({QStringLiteral("録音メモ（作成済み）"), QStringLiteral("議事録"),
                              QStringLiteral("やることだけ"), QStringLiteral("3行まとめ"), QStringLiteral("考えの整理")}));
        QVERIFY(templates->menu()->actions().at(1)->isChecked());

        // Choosing 録音メモ shows its summary at once.
        templates->menu()->actions().at(0)->trigger();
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

        QVERIFY(!toolbar.findChild<QToolButton *>(QStringLiteral("askButton"))->isVisible());
        QMenu *share = toolbar.findChild<QToolButton *>(QStringLiteral("shareMenu"))->menu();
        // A transcript without a summary; a running flow changes nothing here.
        auto hold = model->holdBusy();
        QCOMPARE(texts(share), QStringList({str::sendToSlack + QStringLiteral(" (off)"),
                                            str::thankYouMenu + QStringLiteral(" (off)"),
                                            str::ownAIOpenSection + QStringLiteral(" (off)"), QStringLiteral("Claude"),
                                            QStringLiteral("ChatGPT"), QStringLiteral("Gemini"),
                                            str::copySummary + QStringLiteral(" (off)"), str::copyTranscript,
                                            str::exportMarkdown}));
        QMenu *thanks = share->findChild<QMenu *>(QStringLiteral("thankYouMenu"));
        QCOMPARE(texts(thanks), QStringList{str::openInMailApp}); // no Gmail without the tool

        QMenu *more = toolbar.findChild<QToolButton *>(QStringLiteral("moreMenu"))->menu();
        QCOMPARE(texts(more), QStringList({str::revealInFolder, str::tagWithAI + QStringLiteral(" (off)"),
                                           str::moveToTrash}));
        QSignalSpy trash(model.get(), &DetailModel::trashRequested);
        more->findChild<QAction *>(QStringLiteral("moveToTrash"))->trigger();
        QCOMPARE(trash.size(), 1);
    }

    // Rules that ask first open their sheet over the page that shows the recording.
    void automationSheetOverThePage()
    {
        const Recording rec = store();
        QVERIFY(fileio::writeTextAtomically(rec.filePath(QStringLiteral("transcript.txt")), QStringLiteral("[00:01] 話\n")).ok());
        AutomationRule asking = AutomationRule::make();
        asking.webhookURL = QStringLiteral("https://127.0.0.1:9/hook");
        asking.confirm = true;
        automation::save({asking});
        FlowServices s = services();
        s.localModelUnavailable = [] { return std::optional<QString>(); };
        s.summarizeLocally = [](QString, QString, QString, std::function<void(QString)>) { return answer(); };
        s.suggestTags = [](QString, QStringList) { return noTags(); };
        Library library;
        FlowRegistry registry(library);
        PageFlows flows(registry, s);
        QWidget window;
        auto *view = new DetailView(registry, library, kId, &window);
        window.resize(900, 700);
        window.show();

        QVERIFY(flows.summarizeOnMac(view->sharedModel()));
        QTRY_VERIFY(window.findChild<AutomationConfirmSheet *>());
        auto *sheet = window.findChild<AutomationConfirmSheet *>();
        QCOMPARE(sheet->model()->rules(), QList<AutomationRule>{asking});
        QVERIFY(sheet->isVisible());
        sheet->close();
        automation::save({});
    }
};

HARKLOG_TEST_OFFSCREEN_MAIN(TestPageFlowViews, QApplication)

#include "test_page_flow_views.moc"
