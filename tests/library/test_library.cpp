/*
 * Exercises the recordings library against a real folder tree. Each test starts from an emptied
 * root and writes raw info.json files or stores Recording values through Library::writeInfo. It
 * then builds a Library, which scans the root, and checks what it lists, in what order and with
 * which signals. The helpers build folders and files, make recordings with fixed Tokyo times, and
 * read the raw directory order so that sorting ties can be checked against it. Write tests call
 * several Library methods in turn on one instance, then compare against a freshly built Library to
 * confirm the disk matches the in-memory list.
 */
#include "test_env.h"

#include "library/library.h"
#include "library/summary_names.h"

#include "common/fileio.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>

#include <dirent.h>

using namespace harklog;

namespace {

QString root()
{
    return Library::recordingsRoot();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first so the open below cannot fail for a missing directory.
    // Truncate replaces anything an earlier step wrote at the same path.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failing QVERIFY here returns only from this helper: the failure is recorded, but the
    // calling test goes on to its next step.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The fixed duration and audio name keep the encoded bytes predictable. The title mixes non-ASCII
// text with the id so every stored record exercises UTF-8 and stays distinguishable by title.
Recording makeRecording(const QString &id, const QDateTime &date)
{
    Recording r;
    r.id = id;
    r.title = QStringLiteral("会議 ") + id;
    r.date = date;
    r.duration = 61.5;
    r.audioName = QStringLiteral("audio.m4a");
    return r;
}

void store(const Recording &r)
{
    // writeInfo does not create a missing folder (infoIsReplacedInOneStep checks this), so the
    // folder is made here before the record is written.
    QDir().mkpath(r.folder());
    QVERIFY(Library::writeInfo(r).ok());
}

QDateTime tokyo(int h, int m, int s)
{
    // Every date falls on 2 June 2025 with an explicit Tokyo zone, so folder stamps and ordering
    // do not depend on the machine's own zone.
    return QDateTime(QDate(2025, 6, 2), QTime(h, m, s), QTimeZone("Asia/Tokyo"));
}

// The order in which the file system lists the root.
QStringList listingOrder()
{
    QStringList names;
    // readdir gives the file system's unsorted order, where QDir would sort by name by default.
    // newestFirstAndStableForEqualDates expects recordings with equal dates to keep exactly this
    // order.
    DIR *dir = ::opendir(QFile::encodeName(root()).constData());
    while (const dirent *e = ::readdir(dir)) {
        const QString n = QFile::decodeName(e->d_name);
        // The dot entries are not recordings and would otherwise be counted as names.
        if (n != u"." && n != u"..")
            names.append(n);
    }
    ::closedir(dir);
    return names;
}

} // namespace

class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt runs init before each test function and before each data row, so every case starts
        // with an existing, empty root.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
    }

    void infoJsonInputs_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("listed");
        // base holds every required field except id, so each row can put its own id in front and
        // optional keys after it.
        const QByteArray base = R"("title":"t","date":770520605.25,"duration":12,"audioName":"audio.m4a")";
        QTest::newRow("minimal") << QByteArray("{\"id\":\"ID\"," + base + "}") << true;
        // An explicit null optional field and unknown keys are accepted; neither keeps the folder
        // from being listed.
        QTest::newRow("null tracks") << QByteArray("{\"id\":\"ID\"," + base + ",\"tracks\":null}") << true;
        QTest::newRow("extra key") << QByteArray("{\"id\":\"ID\"," + base + ",\"colour\":\"red\"}") << true;
        QTest::newRow("all optional") << QByteArray("{\"id\":\"ID\"," + base
                                                    + ",\"tracks\":[\"mic.caf\",\"system.caf\"],\"attendees\":[\"A <a@x.jp>\"],"
                                                      "\"calendarTitle\":\"定例\",\"tags\":[\"x\"],\"group\":\"G\"}")
                                      << true;
        // Missing a required field, a wrong type, malformed JSON or a top-level array each leave
        // the folder out, instead of loading it with default values.
        QTest::newRow("missing duration")
            << QByteArray(R"({"id":"ID","title":"t","date":1,"audioName":"audio.m4a"})") << false;
        QTest::newRow("date as text")
            << QByteArray(R"({"id":"ID","title":"t","date":"2025","duration":1,"audioName":"audio.m4a"})") << false;
        QTest::newRow("tags not a list") << QByteArray("{\"id\":\"ID\"," + base + ",\"tags\":\"x\"}") << false;
        QTest::newRow("tag not text") << QByteArray("{\"id\":\"ID\"," + base + ",\"tags\":[1]}") << false;
        QTest::newRow("invalid json") << QByteArray("{\"id\":\"ID\",") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        // An id of "..", an id containing a slash, an empty id, and audio or track names that lead
        // outside the folder are all rejected, so no path is ever built from them.
        QTest::newRow("id climbs out") << QByteArray("{\"id\":\"..\"," + base + "}") << false;
        QTest::newRow("id with slash") << QByteArray("{\"id\":\"../x\"," + base + "}") << false;
        QTest::newRow("empty id") << QByteArray("{\"id\":\"\"," + base + "}") << false;
        QTest::newRow("audio outside") << QByteArray(
            R"({"id":"ID","title":"t","date":1,"duration":1,"audioName":"../../etc/passwd"})") << false;
        QTest::newRow("track outside")
            << QByteArray("{\"id\":\"ID\"," + base + ",\"tracks\":[\"mic.caf\",\"/etc/passwd\"]}") << false;
    }
    void infoJsonInputs()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, listed);
        // Every row writes into the same folder, which relies on init having removed the previous
        // row's file.
        writeFile(root() + QStringLiteral("/ID/info.json"), json);
        Library library;
        QCOMPARE(library.items().size(), listed ? 1 : 0);
        if (listed) {
            const Recording &r = library.items().first();
            QCOMPARE(r.id, QStringLiteral("ID"));
            // The JSON date 770520605.25 must read back as 10:30:05.250 Tokyo time, so the
            // fractional second survives as milliseconds.
            QCOMPARE(r.date, QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5, 250), QTimeZone("Asia/Tokyo")));
            QCOMPARE(r.duration, 12.0);
        }
    }

    void encodingAndRoundTrip()
    {
        Recording r = makeRecording(QStringLiteral("2025-06-02_103005"), tokyo(10, 30, 5));
        // This pins the key order, the compact output and the whole-second date 770520605 for
        // 10:30:05 Tokyo. Optional fields left unset are not written at all.
        QCOMPARE(*r.encode(), QByteArray(R"({"id":"2025-06-02_103005","title":"会議 2025-06-02_103005","date":770520605,"duration":61.5,"audioName":"audio.m4a"})"));

        r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        r.attendees = QStringList{QStringLiteral("山田 <yamada@example.com>")};
        r.calendarTitle = QStringLiteral("A/B 定例");
        // An empty tag list is set rather than left absent, so the round trip below must keep the
        // difference between an empty list and a missing one.
        r.tags = QStringList{};
        r.group = QStringLiteral("案件");
        const QByteArray bytes = *r.encode();
        // The slash in the calendar title comes out escaped as \/ in the written bytes.
        QVERIFY(bytes.contains(R"("calendarTitle":"A\/B 定例")"));
        // No space followed by a line break means the output is not indented pretty-printing.
        QVERIFY(!bytes.contains(' ' + QByteArray("\n")));
        QCOMPARE(*Recording::decode(bytes), r);

        // Null reads as absent and is not written back.
        const auto fromNull = Recording::decode(
            R"({"id":"x","title":"t","date":0,"duration":0,"audioName":"a","tracks":null})");
        QVERIFY(fromNull && !fromNull->tracks);
        QVERIFY(!fromNull->encode()->contains("tracks"));

        Recording broken = r;
        // JSON cannot hold an infinite number, so encode yields no value and writeInfo reports
        // failure instead of writing partial data.
        broken.duration = std::numeric_limits<double>::infinity();
        QVERIFY(!broken.encode());
        QVERIFY(!Library::writeInfo(broken).ok());
    }

    void equality()
    {
        Recording a = makeRecording(QStringLiteral("x"), tokyo(1, 0, 0));
        a.tags = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        Recording b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Tag order counts: the same tags in a different order compare unequal.
        b.tags = QStringList{QStringLiteral("b"), QStringLiteral("a")};
        QVERIFY(!(a == b));
        b = a;
        b.title = QStringLiteral("other");
        QVERIFY(!(a == b));
        b = a;
        // -0.0 and 0.0 must compare equal and hash alike, so the hash cannot be taken from the raw
        // bits of the double.
        b.duration = -0.0;
        a.duration = 0.0;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.group = QString(); // present but empty differs from absent
        QVERIFY(!(a == b));
    }

    void idClashes()
    {
        const QDateTime when = tokyo(10, 30, 5);
        // makeId only proposes a name and reserves nothing, so it keeps returning the bare stamp
        // until createRecordingFolder makes that folder. After that it proposes _2; the next
        // creation takes _2, and the one after that takes _3.
        QCOMPARE(Library::makeId(when), QStringLiteral("2025-06-02_103005"));
        QCOMPARE(*Library::createRecordingFolder(when), QStringLiteral("2025-06-02_103005"));
        QCOMPARE(Library::makeId(when), QStringLiteral("2025-06-02_103005_2"));
        QCOMPARE(*Library::createRecordingFolder(when), QStringLiteral("2025-06-02_103005_2"));
        QCOMPARE(*Library::createRecordingFolder(when), QStringLiteral("2025-06-02_103005_3"));

        // A stray file with the stamp's name forces the suffix too.
        writeFile(root() + QStringLiteral("/2025-06-02_110000"), "stray");
        // A plain file, not only a folder, occupies the stamp, so 11:00:00 is given the _2 suffix.
        QCOMPARE(Library::makeId(tokyo(11, 0, 0)), QStringLiteral("2025-06-02_110000_2"));
        // The stamp is local time whatever zone the date came in.
        QCOMPARE(Library::makeId(tokyo(12, 0, 0).toUTC()), QStringLiteral("2025-06-02_120000"));

        // A root that cannot hold folders: no name is handed out.
        QVERIFY(QDir(root()).removeRecursively());
        // With a plain file at the root path, folder creation fails and returns no value. The file
        // is removed afterwards so the next init can make the root again.
        writeFile(root(), "not a folder");
        QVERIFY(!Library::createRecordingFolder(when));
        QFile::remove(root());
    }

    void newestFirstAndStableForEqualDates()
    {
        // Five recordings share one timestamp. Their expected order is the directory listing
        // order, not the alphabetical order of their ids.
        for (const char *id : {"b", "d", "a", "c", "e"})
            store(makeRecording(QString::fromLatin1(id), tokyo(9, 0, 0)));
        store(makeRecording(QStringLiteral("later"), tokyo(9, 0, 1)));
        store(makeRecording(QStringLiteral("earlier"), tokyo(8, 0, 0)));
        // A stray file and a folder without info.json are both skipped by the scan and must not
        // appear in the list.
        writeFile(root() + QStringLiteral("/stray.txt"), "x");
        QDir().mkpath(root() + QStringLiteral("/unfinished"));

        Library library;
        QStringList ids;
        for (const Recording &r : library.items())
            ids.append(r.id);
        QStringList sameDate;
        // Only the single-letter names are the equal-date recordings. "later", "earlier",
        // "unfinished" and "stray.txt" are filtered out by their length.
        for (const QString &n : listingOrder())
            if (n.size() == 1)
                sameDate.append(n);
        // Expected order: the newest, "later", first, then the ties in listing order, then
        // "earlier" last.
        QCOMPARE(ids, QStringList{QStringLiteral("later")} + sameDate + QStringList{QStringLiteral("earlier")});
    }

    void reloadFollowsTheDisk()
    {
        Library library;
        QSignalSpy spy(&library, &Library::itemsChanged);
        store(makeRecording(QStringLiteral("r1"), tokyo(9, 0, 0)));
        // The list is a snapshot: a folder stored after construction appears only after reload,
        // which emits itemsChanged exactly once.
        QVERIFY(library.items().isEmpty());
        library.reload();
        QCOMPARE(library.items().size(), 1);
        QCOMPARE(spy.count(), 1);
        QDir(root()).removeRecursively();
        library.reload();
        QVERIFY(library.items().isEmpty());
        // A root that has vanished reads as an empty library, without an error message.
        QVERIFY(library.message().isEmpty());
        // Creating a new recording brings the root back.
        QVERIFY(Library::createRecordingFolder(tokyo(9, 0, 0)));
    }

    void trashMovesTheFolder()
    {
        const Recording r = makeRecording(QStringLiteral("gone"), tokyo(9, 0, 0));
        store(r);
        // The extra memo file shows that the whole folder is moved, not only info.json.
        writeFile(r.filePath(QStringLiteral("memo.txt")), "memo");
        Library library;
        QCOMPARE(library.items().size(), 1);
        QSignalSpy spy(&library, &Library::itemsChanged);
        QVERIFY(library.trash(library.items().first()).ok());
        QVERIFY(library.items().isEmpty());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!QFileInfo::exists(r.folder()));
        // Trash/files/<folder name> under the generic data location is the freedesktop trash
        // layout, so the memo is expected there under the original folder name.
        const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files/gone/memo.txt");
        QVERIFY(QFileInfo::exists(trashed));

        // Nothing left to move: the failure is reported.
        QVERIFY(!library.trash(r).ok());
    }

    void writesAfterTrashCreateNothing()
    {
        const Recording r = makeRecording(QStringLiteral("trashed"), tokyo(9, 0, 0));
        store(r);
        Library library;
        QVERIFY(library.trash(r).ok());
        // After trashing, each write must fail rather than recreate the folder. This includes an
        // empty memo, which otherwise only deletes memo.txt.
        QVERIFY(!library.setGroup(r, QStringLiteral("G")).ok());
        QVERIFY(!library.saveMemo(r, QStringLiteral("memo")).ok());
        QVERIFY(!library.saveMemo(r, QString()).ok());
        QVERIFY(!library.updateRecording(r.id, [](Recording &x) { x.title = QStringLiteral("t"); }).ok());
        QVERIFY(!QFileInfo::exists(r.folder()));
        QVERIFY(library.items().isEmpty());
    }

    void metadataWritesStartFromTheCurrentRecord()
    {
        const Recording stale = makeRecording(QStringLiteral("u"), tokyo(9, 0, 0));
        store(stale);
        store(makeRecording(QStringLiteral("other"), tokyo(8, 0, 0)));
        Library library;
        QSignalSpy items(&library, &Library::itemsChanged);
        QSignalSpy changed(&library, &Library::recordingChanged);

        // A title saved while a flow held the old copy...
        const auto titled = library.updateRecording(stale.id, [](Recording &r) { r.title = QStringLiteral("新しい題"); });
        QVERIFY(titled.ok());
        QCOMPARE(titled.value().title, QStringLiteral("新しい題"));
        // ...is not written back to the old title by the flow's later write.
        QVERIFY(library.setGroup(stale, QStringLiteral("案件")).ok());
        const auto tagged = library.updateRecording(stale.id, [](Recording &r) { r.tags = QStringList{QStringLiteral("x")}; });
        QVERIFY(tagged.ok());

        const Recording expected = [&] {
            Recording r = stale;
            r.title = QStringLiteral("新しい題");
            r.group = QStringLiteral("案件");
            r.tags = QStringList{QStringLiteral("x")};
            return r;
        }();
        // The three writes accumulate: the new title, the group and the tags all appear in the
        // result.
        QCOMPARE(tagged.value(), expected);
        QCOMPARE(*library.recording(stale.id), expected);
        QCOMPARE(library.items().size(), 2);
        QCOMPARE(library.items().first(), expected);
        // In place: one signal per write, no rescan of the list.
        QCOMPARE(items.count(), 0);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(0).at(0).toString(), stale.id);
        // What the list holds is what a fresh scan reads.
        Library fresh;
        QCOMPARE(*fresh.recording(stale.id), expected);

        // The folder name stays the recording's own.
        QVERIFY(library.updateRecording(stale.id, [](Recording &r) { r.id = QStringLiteral("other"); }).ok());
        QCOMPARE(library.recording(QStringLiteral("other"))->title, QStringLiteral("会議 other"));
        // Not listed: nothing to start from.
        QVERIFY(!library.updateRecording(QStringLiteral("unknown"), [](Recording &) {}).ok());
        // No folder is created for an unknown id either.
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/unknown")));
    }

    void aFailedWriteLeavesTheListAlone()
    {
        const Recording r = makeRecording(QStringLiteral("blocked"), tokyo(9, 0, 0));
        store(r);
        Library library;
        // "info.json" cannot be replaced while a folder stands in its place.
        QVERIFY(QFile::remove(r.filePath(QStringLiteral("info.json"))));
        QVERIFY(QDir().mkpath(r.filePath(QStringLiteral("info.json"))));
        QSignalSpy changed(&library, &Library::recordingChanged);
        // The failure carries a non-empty message. It emits no recordingChanged, and the listed
        // group stays absent.
        const Result<void> filed = library.setGroup(r, QStringLiteral("G"));
        QVERIFY(!filed.ok());
        QVERIFY(!filed.error().message.isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!library.items().first().group);

        // Likewise a memo where a folder stands.
        QVERIFY(QDir().mkpath(r.filePath(QStringLiteral("memo.txt"))));
        // Both a non-empty memo (a write) and an empty one (a delete) fail when memo.txt is a
        // folder.
        QVERIFY(!library.saveMemo(r, QStringLiteral("x")).ok());
        QVERIFY(!library.saveMemo(r, QString()).ok());
    }

    void movingTheDateKeepsNewestFirst()
    {
        store(makeRecording(QStringLiteral("a"), tokyo(9, 0, 0)));
        store(makeRecording(QStringLiteral("b"), tokyo(8, 0, 0)));
        Library library;
        QCOMPARE(library.items().first().id, QStringLiteral("a"));
        QSignalSpy items(&library, &Library::itemsChanged);
        // Moving b's date past a's changes the order, so this in-place write also emits
        // itemsChanged, once.
        QVERIFY(library.updateRecording(QStringLiteral("b"), [](Recording &r) { r.date = tokyo(10, 0, 0); }).ok());
        QCOMPARE(library.items().first().id, QStringLiteral("b"));
        QCOMPARE(items.count(), 1);
    }

    void groups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored"); // "<absent>" for none
        // Spaces, tabs, U+3000 and U+00A0 are trimmed from both ends ("  B  " is stored as "B"),
        // but a trailing line break is kept. A name that trims to nothing removes the group.
        QTest::newRow("plain") << QStringLiteral("案件A") << QStringLiteral("案件A");
        QTest::newRow("only spaces") << QStringLiteral("  \t ") << QStringLiteral("<absent>");
        QTest::newRow("between spaces") << QStringLiteral("  B  ") << QStringLiteral("B");
        QTest::newRow("full-width spaces") << QStringLiteral("\u3000案件\u00a0") << QStringLiteral("案件");
        QTest::newRow("trailing line break kept") << QStringLiteral("C\n") << QStringLiteral("C\n");
        QTest::newRow("empty unfiles") << QString() << QStringLiteral("<absent>");
    }
    void groups()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        Recording r = makeRecording(QStringLiteral("g"), tokyo(9, 0, 0));
        // The recording starts with a group, so the empty rows prove that a group is removed and
        // not merely left unset.
        r.group = QStringLiteral("old");
        store(r);
        Library library;
        QVERIFY(library.setGroup(library.items().first(), name).ok());
        const Recording after = library.items().first();
        QCOMPARE(after.group.value_or(QStringLiteral("<absent>")), stored);
    }

    void groupListIsSortedAndUnique()
    {
        int n = 0;
        // Code-point order: a full-width letter (U+FF3A) before an emoji (U+1F600).
        for (const char *g : std::initializer_list<const char *>{"B", "\xF0\x9F\x98\x80", "A", "B", nullptr, "\xEF\xBC\xBA"}) {
            // The seconds differ per recording, so each one gets its own folder name and date. The
            // null entry leaves one recording without a group.
            Recording r = makeRecording(QString::number(n), tokyo(9, 0, n));
            ++n;
            if (g)
                r.group = QString::fromUtf8(g);
            store(r);
        }
        Library library;
        // The duplicate "B" yields one entry, and the ungrouped recording yields none.
        QCOMPARE(library.groups(),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("\uFF3A"), QStringLiteral("😀")}));
    }

    void memoAndTranscript()
    {
        const Recording r = makeRecording(QStringLiteral("m"), tokyo(9, 0, 0));
        store(r);
        Library library;
        // memoText has no value while memo.txt does not exist.
        QVERIFY(!r.memoText());
        // Memo text is stored exactly as given, with its leading blank lines and trailing newline.
        QVERIFY(library.saveMemo(r, QStringLiteral("\n\n 決定事項\n")).ok());
        QCOMPARE(*r.memoText(), QStringLiteral("\n\n 決定事項\n"));
        // A memo made only of whitespace deletes the file instead of saving it.
        QVERIFY(library.saveMemo(r, QStringLiteral(" \n\t\n")).ok());
        QVERIFY(!QFileInfo::exists(r.filePath(QStringLiteral("memo.txt"))));
        QVERIFY(library.saveMemo(r, QString()).ok()); // nothing to delete: no harm

        QVERIFY(!r.transcriptText());
        writeFile(r.filePath(QStringLiteral("transcript.txt")), "[00:01] 自分：はい\n");
        QCOMPARE(*r.transcriptText(), QStringLiteral("[00:01] 自分：はい\n"));
        // Transcript bytes that do not decode make transcriptText return no value, rather than
        // garbled text.
        writeFile(r.filePath(QStringLiteral("transcript.txt")), "\xff\xfe broken");
        QVERIFY(!r.transcriptText());

        // A folder renamed by hand names another in its record: every path is
        // built from that id, so it is left out rather than act on the wrong one.
        QVERIFY(QDir(root()).rename(QStringLiteral("m"), QStringLiteral("renamed")));
        library.reload();
        QVERIFY(library.items().isEmpty());
    }

    void otherSpeakerLabel_data()
    {
        QTest::addColumn<QStringList>("attendees");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << QStringList{} << false << QStringLiteral("相手");
        // An absent attendee list and an empty one both fall back to the generic label.
        QTest::newRow("empty list") << QStringList{} << true << QStringLiteral("相手");
        // A single attendee gives the name before the angle-bracketed address, or the whole text
        // when there is no such part. Two or more attendees fall back to the generic label.
        QTest::newRow("one named") << QStringList{QStringLiteral("山田 太郎 <t@x.jp>")} << true << QStringLiteral("山田 太郎");
        QTest::newRow("bare address") << QStringList{QStringLiteral("t@x.jp")} << true << QStringLiteral("t@x.jp");
        QTest::newRow("two") << QStringList{QStringLiteral("A <a@x>"), QStringLiteral("B <b@x>")} << true
                             << QStringLiteral("相手");
    }
    void otherSpeakerLabel()
    {
        QFETCH(QStringList, attendees);
        QFETCH(bool, present);
        QFETCH(QString, label);
        Recording r;
        if (present)
            r.attendees = attendees;
        QCOMPARE(r.otherSpeakerLabel(), label);
    }

    void existingSummaries()
    {
        const Recording r = makeRecording(QStringLiteral("s"), tokyo(9, 0, 0));
        store(r);
        writeFile(r.filePath(summaryFileName(QStringLiteral("考えの整理"))), "x");
        writeFile(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), "x");
        writeFile(r.filePath(QStringLiteral("summary_その他.md")), "x");
        // The hand-named summary_その他.md is not reported, even though it resembles a summary file.
        // The two known names come back in the order pinned here, not in the order they were
        // written.
        QCOMPARE(r.existingSummaryNames(), (QStringList{QStringLiteral("録音メモ"), QStringLiteral("考えの整理")}));
    }

    void infoIsReplacedInOneStep()
    {
        Recording r = makeRecording(QStringLiteral("atomic"), tokyo(9, 0, 0));
        store(r);
        r.title = QStringLiteral("新しい題");
        QVERIFY(Library::writeInfo(r).ok());
        // Hidden files are listed too, so finding only info.json shows that the replacement leaves
        // no temporary file behind.
        QCOMPARE(QDir(r.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("info.json")});
        Library library;
        QCOMPARE(library.items().first().title, QStringLiteral("新しい題"));

        // Writing into a folder that is gone fails and creates nothing.
        Recording lost = makeRecording(QStringLiteral("lost"), tokyo(9, 0, 0));
        // writeInfo does not create a missing folder; it fails instead.
        QVERIFY(!Library::writeInfo(lost).ok());
        QVERIFY(!QFileInfo::exists(lost.folder()));
    }
};

HARKLOG_TEST_MAIN(TestLibrary)
#include "test_library.moc"
