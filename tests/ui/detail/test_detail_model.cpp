/*
 * Tests DetailModel, the model behind one recording's page, against real recording folders under
 * Library::recordingsRoot(). They check which fields load fills, what each edit writes to
 * info.json and the other files, and what status a failure leaves. Fixture helpers write info.json
 * with an extra "untouched" key, so any later save by the model drops it and rewritten() can
 * detect it. The FlowRegistry tests check that models are shared per id and stay alive while a
 * flow runs. They also check that a second content flow is refused while a side flow still starts.
 * The init() slot empties the recordings root and clears the template preference before every
 * test, and Gate lets a coroutine wait until a test emits opened().
 */
#include "test_env.h"

#include "ui/detail/detail_model.h"
#include "ui/detail/detail_strings.h"
#include "ui/detail/flow_registry.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/library_strings.h"
#include "library/slides_file.h"
#include "library/summary_names.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextLayout>
#include <QTimeZone>

#include <QCoro/QCoroSignal>

#include <sys/stat.h>

using namespace harklog;

namespace {

// Recording id that storeFixture, infoOnDisk and rewritten default to, so without an argument they
// all refer to the same folder.
const QString kId = QStringLiteral("2025-06-02_103005");

// A fixture recording folder. The extra key in "info.json" shows whether the
// file was written again: every write drops keys it does not know.
Recording storeFixture(const QString &id = kId)
{
    Recording r;
    r.id = id;
    r.title = QStringLiteral("週次定例");
    // The model's dateText must show 10:30 from this value, as the load test checks.
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
    // Read as seconds by the page: 2700 / 60 gives the "45分" the load test expects.
    r.duration = 2700;
    r.audioName = QStringLiteral("audio.m4a");
    QDir().mkpath(r.folder());
    // Round-tripping through the record's own encoder puts the marker key beside exactly the
    // fields a real save would write.
    QJsonObject info = QJsonDocument::fromJson(*r.encode()).object();
    info.insert(QStringLiteral("untouched"), true);
    // QVERIFY returns without a value on failure, which a function returning Recording cannot do,
    // so the check runs inside a void lambda.
    [&] { QVERIFY(fileio::writeAtomically(r.filePath(QStringLiteral("info.json")), QJsonDocument(info).toJson()).ok()); }();
    return r;
}

// Rewrites info.json after a test has changed fields on a fixture, again with the marker key, so
// the model's own later write stays detectable.
void storeRecord(const Recording &r)
{
    QDir().mkpath(r.folder());
    QJsonObject info = QJsonDocument::fromJson(*r.encode()).object();
    info.insert(QStringLiteral("untouched"), true);
    QVERIFY(fileio::writeAtomically(r.filePath(QStringLiteral("info.json")), QJsonDocument(info).toJson()).ok());
}

// Reads the file by path under the root rather than through the model. A missing or unparsable
// file yields an empty object, which rewritten() then reports as rewritten.
QJsonObject infoOnDisk(const QString &id = kId)
{
    const auto bytes = fileio::readBytes(Library::recordingsRoot() + u'/' + id + QStringLiteral("/info.json"));
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

// True once the marker key is gone, meaning something replaced info.json after the fixture wrote
// it.
bool rewritten(const QString &id = kId)
{
    return !infoOnDisk(id).contains(QStringLiteral("untouched"));
}

// Creates parent folders first, so paths such as "slides/…" work, and stores raw bytes, so tests
// can plant text that is not UTF-8.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Flattens the tab strip to "id title" strings, for example "3 画面の資料 2", so a whole strip compares
// in one QCOMPARE.
QStringList tabTitles(const DetailModel &m)
{
    QStringList titles;
    for (const PageTab &t : m.tabItems())
        titles.append(QString::number(t.id) + u' ' + t.title);
    return titles;
}

// A flow that waits until the test opens its gate.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

} // namespace

class TestDetailModel : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function. Clearing the template preference makes
    // summaries resolve under the default template, which these tests expect to be 録音メモ.
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
        Preferences::instance().remove(prefs::tpl);
    }

    // Loads a recording that has every companion file, then checks each getter, the derived labels
    // and the guards on slide picture paths.
    void loadFillsEveryField()
    {
        Recording r = storeFixture();
        r.group = QStringLiteral("営業");
        r.tags = QStringList{QStringLiteral("顧客"), QStringLiteral("予算")};
        r.attendees = QStringList{QStringLiteral("佐藤 花子 <hanako@example.com>")};
        r.tracks = QStringList{};
        storeRecord(r);
        // Leading blank lines are expected back verbatim, so load keeps the memo text exactly as
        // stored.
        writeText(r.filePath(QStringLiteral("memo.txt")), "\n\n大事な点\n");
        writeText(r.filePath(QStringLiteral("transcript.txt")), "[0:00] 自分: こんにちは\n");
        writeText(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), "## まとめ\n- 予算\n");
        QVERIFY(slides::write(r.folder(), {{QStringLiteral("0001_00000.jpg"), 0, QStringLiteral("表紙")},
                                           {QStringLiteral("0002_00075.jpg"), 75, QString()}})
                    .ok());

        Library library;
        DetailModel m(library, kId);
        QSignalSpy wanted(&m, &DetailModel::transcriptionWanted);
        m.setTab(DetailModel::MemoTab);
        m.load();

        QCOMPARE(m.title(), QStringLiteral("週次定例"));
        QCOMPARE(m.group(), QStringLiteral("営業"));
        QCOMPARE(m.tags(), (QStringList{QStringLiteral("顧客"), QStringLiteral("予算")}));
        QCOMPARE(m.memo(), QStringLiteral("\n\n大事な点\n"));
        QCOMPARE(m.transcript(), QStringLiteral("[0:00] 自分: こんにちは\n"));
        QCOMPARE(m.summary(), QStringLiteral("## まとめ\n- 予算\n"));
        QCOMPARE(m.slides().size(), 2);
        QCOMPARE(m.slides().at(1).second, 75);
        QCOMPARE(m.tab(), int(DetailModel::SummaryTab));
        // A transcript exists, so loading must not ask for transcription.
        QCOMPARE(wanted.size(), 0);

        QCOMPARE(m.dateText(), QStringLiteral("2025年6月2日(月) 10:30"));
        QCOMPARE(m.durationText(), QStringLiteral("45分"));
        // With one attendee, the label keeps only the name before the angle-bracketed address,
        // while the help text keeps the whole entry.
        QCOMPARE(m.attendeeLabel(), QStringLiteral("佐藤 花子"));
        QCOMPARE(m.attendeeHelp(), QStringLiteral("佐藤 花子 <hanako@example.com>"));
        QVERIFY(m.onlineMeeting()); // an empty track list still marks a two-track capture
        writeText(r.filePath(QStringLiteral("slides/0001_00000.jpg")), "jpeg");
        QCOMPARE(m.slidePicturePath(m.slides().at(0)), r.filePath(QStringLiteral("slides/0001_00000.jpg")));
        // A picture that is not a regular file inside the recordings is never handed out.
        QVERIFY(::mkfifo(QFile::encodeName(r.filePath(QStringLiteral("slides/0002_00075.jpg"))).constData(), 0600) == 0);
        QCOMPARE(m.slidePicturePath(m.slides().at(1)), QString());
        QFile::remove(r.filePath(QStringLiteral("slides/0002_00075.jpg")));
        const QString outside = test::sandboxRoot() + QStringLiteral("/private.jpg");
        writeText(outside, "jpeg");
        // A symlink from the slides folder to a file outside the recordings root is refused just
        // as the pipe was.
        QVERIFY(QFile::link(outside, r.filePath(QStringLiteral("slides/0002_00075.jpg"))));
        QCOMPARE(m.slidePicturePath(m.slides().at(1)), QString());
        QVERIFY(!rewritten()); // loading never writes
        QVERIFY(QFile::exists(r.filePath(QStringLiteral("memo.txt"))));
    }

    // An absent or empty list gives no label, a single bare address is shown as it is, and three
    // entries collapse to a count.
    void attendeeLabels_data()
    {
        QTest::addColumn<std::optional<QStringList>>("attendees");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << std::optional<QStringList>() << QString();
        QTest::newRow("empty list") << std::optional<QStringList>(QStringList{}) << QString();
        QTest::newRow("bare address") << std::optional<QStringList>(QStringList{QStringLiteral("a@example.com")})
                                      << QStringLiteral("a@example.com");
        QTest::newRow("three") << std::optional<QStringList>(QStringList{"A <a@x.jp>", "B", "c@x.jp"})
                               << QStringLiteral("3人");
    }
    void attendeeLabels()
    {
        QFETCH(std::optional<QStringList>, attendees);
        QFETCH(QString, label);
        Recording r = storeFixture();
        r.attendees = attendees;
        storeRecord(r);
        Library library;
        DetailModel m(library, kId);
        QCOMPARE(m.attendeeLabel(), label);
        // The fixture never sets tracks, so none of these rows is an online meeting.
        QVERIFY(!m.onlineMeeting());
    }

    // Unreadable slides read as none, without a message; a transcript that
    // is not UTF-8 is kept (no transcription is asked for) and named.
    void tabStrip_data()
    {
        QTest::addColumn<QByteArray>("slidesJson");
        QTest::addColumn<QStringList>("tabs");
        const QStringList three{QStringLiteral("0 まとめ"), QStringLiteral("1 文字起こし"), QStringLiteral("2 メモ")};
        QTest::newRow("no file") << QByteArray() << three;
        QTest::newRow("empty list") << QByteArray("[]") << three;
        QTest::newRow("one entry without text")
            << QByteArray(R"([{"file":"a_1.jpg","second":1,"text":""},{"file":"b_2.jpg","second":2}])") << three;
        QTest::newRow("two slides")
            << QByteArray(R"([{"file":"a_1.jpg","second":1,"text":""},{"file":"b_2.jpg","second":2,"text":"x"}])")
            << (three + QStringList{QStringLiteral("3 画面の資料 2")});
    }
    void tabStrip()
    {
        QFETCH(QByteArray, slidesJson);
        QFETCH(QStringList, tabs);
        const Recording r = storeFixture();
        if (!slidesJson.isNull())
            writeText(r.filePath(QStringLiteral("slides.json")), slidesJson);
        // These leading bytes are not valid UTF-8, so reading the transcript fails in every row.
        writeText(r.filePath(QStringLiteral("transcript.txt")), "\xff\xfe not UTF-8");
        Library library;
        DetailModel m(library, kId);
        QSignalSpy wanted(&m, &DetailModel::transcriptionWanted);
        m.load();
        QCOMPARE(tabTitles(m), tabs);
        // The unreadable transcript loads as empty, and the status names the failure rather than
        // requesting a new transcription.
        QCOMPARE(m.transcript(), QString());
        QCOMPARE(wanted.size(), 0);
        QCOMPARE(m.status(), strings::detail::transcriptUnreadablePrefix + strings::library::notUtf8);
    }

    void templateChangeReloadsSummaryAndKeepsTab()
    {
        const Recording r = storeFixture();
        writeText(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), "メモの形");
        writeText(r.filePath(summaryFileName(QStringLiteral("議事録"))), "議事録の形");
        Library library;
        DetailModel m(library, kId);
        m.load();
        QCOMPARE(m.summary(), QStringLiteral("メモの形"));
        m.setTab(DetailModel::TranscriptTab);

        // There is no second load: changing the preference alone makes the model read the summary
        // file of the new template.
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("議事録"));
        QCOMPARE(m.summary(), QStringLiteral("議事録の形"));
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("やることだけ"));
        // A template with no summary file on disk gives an empty summary, not the previous one.
        QCOMPARE(m.summary(), QString());
        QCOMPARE(m.tab(), int(DetailModel::TranscriptTab));
    }

    void titleSaves()
    {
        storeFixture();
        Library library;
        DetailModel m(library, kId);
        m.load();

        // Leaving with the title as loaded writes nothing.
        m.saveOnLeave();
        QVERIFY(!rewritten());

        // Return on an unchanged title writes all the same, and the library
        // updates that one item in place instead of rescanning.
        QSignalSpy rescans(&library, &Library::itemsChanged);
        QSignalSpy updates(&library, &Library::recordingChanged);
        // saveTitle writes even when the title is unchanged.
        m.saveTitle();
        QVERIFY(rewritten());
        // The library reports this save through recordingChanged with the id instead of a full
        // itemsChanged rescan.
        QCOMPARE(rescans.size(), 0);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().first().toString(), kId);
        QCOMPARE(infoOnDisk().value("title").toString(), QStringLiteral("週次定例"));

        // An empty title is stored as typed; so is an edited one when leaving.
        m.setTitle(QString());
        m.saveTitle();
        QCOMPARE(infoOnDisk().value("title").toString(), QString());
        // The library's own item follows the save, so other views see the empty title without a
        // reload.
        QCOMPARE(library.items().first().title, QString());
        // Surrounding spaces survive, unlike tag and folder names, which are trimmed.
        m.setTitle(QStringLiteral(" 新しい題 "));
        m.saveOnLeave();
        QCOMPARE(infoOnDisk().value("title").toString(), QStringLiteral(" 新しい題 "));
        QCOMPARE(m.recording().title, QStringLiteral(" 新しい題 "));
    }

    // A flow that writes after a wait starts from the library's copy as it
    // is then, so a title saved meanwhile stays.
    void staleCopyKeepsBothWrites()
    {
        storeFixture();
        Library library;
        FlowRegistry registry(library);
        auto m = registry.model(kId);
        m->load();

        Gate gate;
        bool done = false;
        // start returns true when the registry accepts the flow. The flow holds busy until it
        // finishes and suspends at the gate.
        QVERIFY(registry.start(m, FlowRegistry::Kind::Content, [&gate, &done](std::shared_ptr<DetailModel> model) -> QCoro::Task<> {
            auto hold = model->holdBusy();
            co_await qCoro(&gate, &Gate::opened);
            model->setTags({QStringLiteral("提案")});
            done = true;
        }));
        // The hold taken inside the flow is already in effect when start returns, since the
        // coroutine ran up to its first co_await.
        QVERIFY(m->busy());

        m->setTitle(QStringLiteral("月曜の定例"));
        m->saveTitle();
        m->moveToFolder(QStringLiteral("社内"));
        emit gate.opened();
        // QTRY_VERIFY spins the event loop, which lets the coroutine resume after the gate signal.
        QTRY_VERIFY(done);

        const QJsonObject info = infoOnDisk();
        QCOMPARE(info.value("title").toString(), QStringLiteral("月曜の定例"));
        QCOMPARE(info.value("group").toString(), QStringLiteral("社内"));
        QCOMPARE(info.value("tags").toVariant().toStringList(), QStringList{QStringLiteral("提案")});
        QVERIFY(!m->busy());
        // The finished flow is no longer counted for this id and its busy hold has ended.
        QCOMPARE(registry.runningFlows(kId), 0);
    }

    // Typed text loses surrounding ASCII blanks, ideographic spaces, tabs and leading or trailing
    // "#" and "＃" marks, even mixed and repeated, while inner blanks stay. An exact,
    // case-sensitive duplicate or an empty result writes nothing.
    void tags_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("written");
        const QString eigyo = QStringLiteral("営業");
        // For example "  #営業＃ " is stripped of blanks and both kinds of mark, which leaves "営業".
        QTest::newRow("blanks and marks") << QStringList{} << QStringLiteral("  #営業＃ ") << QStringList{eigyo} << true;
        QTest::newRow("ideographic space and tab") << QStringList{} << QStringLiteral("\u3000\t＃＃営業#\u3000")
                                                   << QStringList{eigyo} << true;
        QTest::newRow("blank after the mark") << QStringList{} << QStringLiteral("# 営業 ＃") << QStringList{eigyo} << true;
        QTest::newRow("inner blank kept") << QStringList{} << QStringLiteral(" 新 規 ")
                                          << QStringList{QStringLiteral("新 規")} << true;
        QTest::newRow("appended in order") << QStringList{QStringLiteral("b")} << QStringLiteral("a")
                                           << QStringList{QStringLiteral("b"), QStringLiteral("a")} << true;
        QTest::newRow("duplicate") << QStringList{eigyo} << QStringLiteral("#営業") << QStringList{eigyo} << false;
        QTest::newRow("case differs") << QStringList{QStringLiteral("ai")} << QStringLiteral("AI")
                                      << QStringList{QStringLiteral("ai"), QStringLiteral("AI")} << true;
        QTest::newRow("only marks") << QStringList{} << QStringLiteral(" #＃# ") << QStringList{} << false;
        QTest::newRow("blank") << QStringList{} << QStringLiteral("\u3000 ") << QStringList{} << false;
    }
    void tags()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        QFETCH(bool, written);
        Recording r = storeFixture();
        // An empty "before" leaves tags absent rather than an empty list, as the fixture stored
        // them.
        if (!before.isEmpty())
            r.tags = before;
        storeRecord(r);
        Library library;
        DetailModel m(library, kId);
        m.load();
        m.addTag(typed);
        QCOMPARE(m.tags(), after);
        QCOMPARE(rewritten(), written);
        if (written)
            QCOMPARE(infoOnDisk().value("tags").toVariant().toStringList(), after);
    }

    // Removal drops every copy of a name. Removing the last tag drops the key from info.json and
    // leaves the library item's tags unset.
    void removingTags()
    {
        Recording r = storeFixture();
        r.tags = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
        storeRecord(r);
        Library library;
        DetailModel m(library, kId);
        m.load();

        // Even a name that is not present causes a write.
        m.removeTag(QStringLiteral("x")); // not there: written all the same
        QVERIFY(rewritten());
        m.removeTag(QStringLiteral("a"));
        QCOMPARE(m.tags(), QStringList{QStringLiteral("b")});
        QCOMPARE(infoOnDisk().value("tags").toVariant().toStringList(), QStringList{QStringLiteral("b")});
        m.removeTag(QStringLiteral("b"));
        QVERIFY(m.tags().isEmpty());
        QVERIFY(!infoOnDisk().contains(QStringLiteral("tags")));
        QVERIFY(!library.items().first().tags.has_value());
    }

    // Trimmed names are stored, a blank name for a new folder changes and writes nothing, and
    // removal clears the field and drops the key.
    void folders_data()
    {
        QTest::addColumn<QString>("action"); // "move", "create" or "remove"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");  // the field afterwards
        QTest::addColumn<QVariant>("stored"); // "group" in info.json; null: absent
        QTest::addColumn<bool>("written");
        QTest::newRow("move") << "move" << QStringLiteral("社内") << QStringLiteral("社内") << QVariant("社内") << true;
        QTest::newRow("create trimmed") << "create" << QStringLiteral("\u3000 新規 \t") << QStringLiteral("新規")
                                        << QVariant("新規") << true;
        QTest::newRow("create blank") << "create" << QStringLiteral(" \u3000 ") << QStringLiteral("営業")
                                      << QVariant("営業") << false;
        QTest::newRow("remove") << "remove" << QString() << QString() << QVariant() << true;
    }
    void folders()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QVariant, stored);
        QFETCH(bool, written);
        Recording r = storeFixture();
        r.group = QStringLiteral("営業");
        storeRecord(r);
        Library library;
        DetailModel m(library, kId);
        m.load();
        if (action == u"move")
            m.moveToFolder(name);
        else if (action == u"create")
            m.createFolder(name);
        else
            m.removeFromFolder();
        QCOMPARE(m.group(), group);
        QCOMPARE(rewritten(), written);
        // An absent key converts to an invalid QVariant, which is what the "remove" row stores as
        // its expected value.
        QCOMPARE(infoOnDisk().value("group").toVariant(), stored);
    }

    void folderMenu()
    {
        storeFixture();
        Library library;
        DetailModel m(library, kId);
        m.load();
        // The library knows no folders yet and this recording has none, so the menu is empty with
        // no divider and no removal.
        QVERIFY(m.folderEntries().isEmpty());
        QVERIFY(!m.folderMenuHasDivider());
        QVERIFY(!m.canRemoveFromFolder());

        Recording other = storeFixture(QStringLiteral("2025-06-01_090000"));
        other.group = QStringLiteral("B");
        storeRecord(other);
        // The second recording was written behind the library's back, so it must rescan before
        // folder "B" can appear.
        library.reload();
        m.moveToFolder(QStringLiteral("A"));
        // Each entry pairs a folder name with whether it is this recording's current folder.
        QCOMPARE(m.folderEntries(), (QList<FolderEntry>{{QStringLiteral("A"), true}, {QStringLiteral("B"), false}}));
        QVERIFY(m.folderMenuHasDivider());
        QVERIFY(m.canRemoveFromFolder());
    }

    void memo()
    {
        const Recording r = storeFixture();
        const QString path = r.filePath(QStringLiteral("memo.txt"));
        Library library;
        DetailModel m(library, kId);
        m.load();
        // setMemo writes the file at once, with no separate save step.
        m.setMemo(QStringLiteral("\n決定: 予算"));
        QCOMPARE(fileio::readText(path).value_or(QString()), QStringLiteral("\n決定: 予算"));
        m.setMemo(QStringLiteral(" \n\t"));
        // A memo of blanks only deletes the file instead of storing whitespace.
        QVERIFY(!QFile::exists(path));
    }

    void copyActionsSayCopied()
    {
        const Recording r = storeFixture();
        writeText(r.filePath(QStringLiteral("transcript.txt")), "[0:00] 自分: はい\n");
        writeText(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), "# 録音メモ\n本文");
        Library library;
        DetailModel m(library, kId);
        m.load();
        m.copySummary();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("# 録音メモ\n本文"));
        QCOMPARE(m.status(), QStringLiteral("コピーしました"));
        // Clearing the status first proves that copyTranscript sets the message itself rather than
        // leaving the earlier one.
        m.setStatus(QString());
        m.copyTranscript();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[0:00] 自分: はい\n"));
        QCOMPARE(m.status(), QStringLiteral("コピーしました"));
    }

    // A direction mark in the title moves none of the question around it.
    void trashQuestionKeepsItsOrder()
    {
        Recording r = storeFixture();
        r.title = QStringLiteral("\u202Eabc");
        storeRecord(r);
        Library library;
        DetailModel m(library, kId);
        m.load();
        const QString question = m.trashQuestion();
        QVERIFY(question.contains(QStringLiteral("\u202Eabc")));
        QTextLayout layout(question, QFont());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // A very wide line keeps the whole question on one line, so x positions are comparable
        // across it.
        line.setLineWidth(10000);
        layout.endLayout();
        const qsizetype from = question.indexOf(QStringLiteral("」をゴミ箱"));
        qreal previous = line.cursorToX(0);
        for (qsizetype i = from; i < question.size(); ++i) {
            const qreal x = line.cursorToX(int(i));
            QVERIFY2(x > previous, qPrintable(QString::number(i)));
            previous = x;
        }
    }

    // The real desktop Trash under this test's XDG_DATA_HOME; afterwards no
    // write of the page makes the folder again.
    void trashThenWritesCreateNothing()
    {
        Recording r = storeFixture();
        writeText(r.filePath(QStringLiteral("memo.txt")), "memo");
        Library library;
        DetailModel m(library, kId);
        m.load();
        m.setTitle(QStringLiteral("編集中"));
        // The question uses the stored title, not the edited one, wrapped in the Unicode isolate
        // marks U+2068 and U+2069.
        QCOMPARE(m.trashQuestion(), QStringLiteral("「\u2068週次定例\u2069」をゴミ箱に入れますか？"));

        QVERIFY(m.moveToTrash().ok());
        QVERIFY(!QFileInfo::exists(r.folder()));
        // The desktop trash follows the freedesktop layout, with trashed items kept under
        // Trash/files in the data location.
        const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files/") + kId;
        QVERIFY(QFileInfo::exists(trashed + QStringLiteral("/info.json")));
        QVERIFY(library.items().isEmpty());
        // After trashing, the library is empty and the model knows it is no longer in it.
        QVERIFY(!m.inLibrary());

        m.saveTitle();
        m.saveOnLeave();
        m.addTag(QStringLiteral("後から"));
        m.moveToFolder(QStringLiteral("後から"));
        m.setMemo(QStringLiteral("後から書いた"));
        // Each write after trashing is refused. writeRecording reports failure, and no folder is
        // created again.
        QVERIFY(!m.writeRecording([](Recording &rec) { rec.title = QStringLiteral("x"); }).ok());
        QVERIFY(!QFileInfo::exists(r.folder()));
        QVERIFY(library.items().isEmpty());
        // These refusals leave no message behind.
        QCOMPARE(m.status(), QString()); // quietly
    }

    void failedWritesShowInTheStatus()
    {
        // A folder where "memo.txt" should be: the memo cannot be replaced.
        Recording r = storeFixture();
        // A directory in place of the memo file makes replacing it fail, and the test reads the
        // failure from the status.
        QVERIFY(QDir().mkpath(r.filePath(QStringLiteral("memo.txt"))));
        Library library;
        DetailModel m(library, kId);
        m.load();
        m.setMemo(QStringLiteral("書いたメモ"));
        QVERIFY(!m.status().isEmpty());
        QVERIFY(QFileInfo(r.filePath(QStringLiteral("memo.txt"))).isDir());

        // An "info.json" that cannot be replaced: the title stays unsaved and says so.
        m.setStatus(QString());
        QVERIFY(QFile::remove(r.filePath(QStringLiteral("info.json"))));
        // The same trick with info.json makes saving the title fail.
        QVERIFY(QDir().mkpath(r.filePath(QStringLiteral("info.json"))));
        m.setTitle(QStringLiteral("新しい題名"));
        m.saveTitle();
        QVERIFY(!m.status().isEmpty());
    }

    void registryKeepsModelWhileHeldOrRunning()
    {
        storeFixture();
        Library library;
        FlowRegistry registry(library);
        int autoRuns = 0;
        Gate gate;
        // The automatic run counts its starts, holds busy and sets a status before waiting at the
        // gate, so a reopened page can observe all three.
        registry.setAutoTranscription([&](std::shared_ptr<DetailModel> model) -> QCoro::Task<> {
            ++autoRuns;
            auto hold = model->holdBusy();
            model->setStatus(QStringLiteral("文字にしています"));
            co_await qCoro(&gate, &Gate::opened);
            model->setTranscript(QStringLiteral("[0:00] 自分: 終わり"));
            model->setStatus(QStringLiteral("文字にしました"));
        });

        // QPointer is cleared when the model is deleted, which shows whether the registry still
        // keeps it alive.
        QPointer<DetailModel> first;
        {
            auto page = registry.model(kId);
            first = page.get();
            // The registry hands out the same shared model for the same id while one is held.
            QCOMPARE(registry.model(kId), page);
            page->pageOpened();
            page->setPendingRules({AutomationRule::make()});
            // There is no transcript file here, so load starts the automatic run synchronously,
            // before load returns.
            page->load(); // no transcript: the automatic run starts
            QCOMPARE(autoRuns, 1);
            QVERIFY(page->busy());
            QVERIFY(registry.contentFlowRunning(kId));
            page->pageClosed();
        }
        // The page went; the flow keeps the model.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);

        // Opened again while it runs: the same model, its status, busy and
        // rules, and no second run.
        auto again = registry.model(kId);
        QCOMPARE(again.get(), first.data());
        again->setTab(DetailModel::MemoTab);
        // Loading again starts no second run. The tab still ends up as SummaryTab even though no
        // summary file exists.
        again->load();
        QCOMPARE(autoRuns, 1);
        QVERIFY(again->busy());
        QCOMPARE(again->status(), QStringLiteral("文字にしています"));
        QCOMPARE(again->pendingRules().size(), 1);
        QCOMPARE(again->tab(), int(DetailModel::SummaryTab));
        // A second content flow is refused while the automatic one runs.
        QVERIFY(!registry.start(again, FlowRegistry::Kind::Content, [](std::shared_ptr<DetailModel>) -> QCoro::Task<> { co_return; }));
        bool sideRan = false;
        // A side flow is accepted alongside it. Its coroutine has no suspension point, so it has
        // finished by the time start returns.
        QVERIFY(registry.start(again, FlowRegistry::Kind::Side, [&sideRan](std::shared_ptr<DetailModel>) -> QCoro::Task<> {
            sideRan = true;
            co_return;
        }));
        QVERIFY(sideRan);
        // Dropping the last outside reference does not free the model while its flow still runs.
        again.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first);

        emit gate.opened();
        QTRY_COMPARE(registry.runningFlows(kId), 0);
        // Nobody holds it now: it goes, and the next page gets a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With the flow done and no holder left, the deferred delete removes the model.
        QVERIFY(!first);
        auto fresh = registry.model(kId);
        QVERIFY(!fresh->busy());
        // The fresh model starts idle with no status, so nothing carries over from the deleted
        // one.
        QCOMPARE(fresh->status(), QString());
    }

    // holdBusy returns a guard, and busy stays true while any guard lives. Moving a guard
    // transfers its hold, and release() ends it.
    void busyCountsHolds()
    {
        storeFixture();
        Library library;
        DetailModel m(library, kId);
        QSignalSpy changes(&m, &DetailModel::busyChanged);
        auto summary = m.holdBusy();
        {
            auto draft = m.holdBusy();
            QVERIFY(m.busy());
        }
        QVERIFY(m.busy()); // the mail draft ended; the summary still runs
        auto moved = std::move(summary);
        QVERIFY(m.busy());
        moved.release();
        QVERIFY(!m.busy());
        // Only the overall switches emit busyChanged, first to true and then to false, so nested
        // holds add no signals.
        QCOMPARE(changes.size(), 2);
    }
};

// QGuiApplication is used here because the clipboard and font layout in these tests need it.
HARKLOG_TEST_MAIN_IMPL(TestDetailModel, QGuiApplication)
#include "test_detail_model.moc"
