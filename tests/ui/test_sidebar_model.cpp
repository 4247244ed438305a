/*
 * Tests how SidebarModel sorts recordings into dated sections, how it builds row texts, and how
 * its search and folder filter work, using recordings written to disk under
 * Library::recordingsRoot(). Each test starts from an emptied root, writes fixtures with store(),
 * and then builds a Library and a SidebarModel over it. setClock pins "now", so the labels do not
 * depend on when the test runs. The data-driven cases call the static dayLabel and rowTitle
 * directly. The other tests read results back through titles() and sectionTitles(), which flatten
 * sections(), and check how the model follows edits made on disk and through the Library.
 */
#include "test_env.h"

#include "library/library.h"
#include "ui/library/sidebar_model.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>
#include <QFile>
#include <QSignalSpy>
#include <QTimeZone>

using namespace harklog;

namespace {

// Default zone for at(), so every case date carries a stated offset instead of the machine's local
// one.
const QTimeZone tokyo("Asia/Tokyo");

// Builds a wall-clock time in the given zone; at(2025, 6, 10, 0, 10) is 00:10 on 10 June in Tokyo.
QDateTime at(int y, int mo, int d, int h, int mi, const QTimeZone &zone = tokyo)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), zone);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY returns from the enclosing void function on failure, so a failed open skips the
    // write and marks the test failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Built positionally in the tests: title and date, then optionally folder, tags, memo and
// transcript. A null QByteArray (the default) means that file is not written at all.
struct Fixture {
    QString title;
    QDateTime date;
    std::optional<QString> group;
    QStringList tags;
    QByteArray memo;
    QByteArray transcript;
};

Recording store(const Fixture &f)
{
    Recording r;
    r.date = f.date;
    r.id = Library::makeId(f.date);
    r.title = f.title;
    // Every stored recording gets the same 125-second length.
    r.duration = 125;
    r.audioName = QStringLiteral("audio.m4a");
    r.group = f.group;
    // With no tags given, the tags field stays unset rather than holding an empty list.
    if (!f.tags.isEmpty())
        r.tags = f.tags;
    // The folder must exist before writeInfo writes into it.
    QDir().mkpath(r.folder());
    // QVERIFY needs a void function to return from. The immediately called lambda gives it one, so
    // a failure ends only the lambda, store() still returns r, and the test is marked failed.
    [&] { QVERIFY(Library::writeInfo(r).ok()); }();
    // isNull, not isEmpty: only the default QByteArray skips the file, while QByteArray("") would
    // write an empty one.
    if (!f.memo.isNull())
        writeFile(r.filePath(QStringLiteral("memo.txt")), f.memo);
    if (!f.transcript.isNull())
        writeFile(r.filePath(QStringLiteral("transcript.txt")), f.transcript);
    return r;
}

// Flattens every section's items in display order, so one comparison checks both which recordings
// appear and their order across sections.
QStringList titles(const SidebarModel &model)
{
    QStringList out;
    for (const SidebarSection &s : model.sections())
        for (const Recording &r : s.items)
            out.append(r.title);
    return out;
}

QStringList sectionTitles(const SidebarModel &model)
{
    QStringList out;
    for (const SidebarSection &s : model.sections())
        out.append(s.title);
    return out;
}

} // namespace

class TestSidebarModel : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so fixtures from one case
    // never reach the next.
    void init()
    {
        QDir(Library::recordingsRoot()).removeRecursively();
        QDir().mkpath(Library::recordingsRoot());
    }

    void dayLabels_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        // 00:10 on 10 June in Tokyo; most rows below are measured against this moment.
        const QDateTime now = at(2025, 6, 10, 0, 10);
        // Any time on the same calendar day is "今日", whether before or after now.
        QTest::newRow("earlier today") << at(2025, 6, 10, 0, 0) << now << "今日";
        QTest::newRow("later today") << at(2025, 6, 10, 23, 59) << now << "今日";
        // The previous calendar day is "昨日" from its first minute to its last.
        QTest::newRow("23:30 yesterday") << at(2025, 6, 9, 23, 30) << now << "昨日";
        QTest::newRow("start of yesterday") << at(2025, 6, 9, 0, 0) << now << "昨日";
        QTest::newRow("6 days ago") << at(2025, 6, 4, 9, 0) << now << "この7日";
        // Exactly seven days before now (3 June 00:10) already falls outside the window, while one
        // minute later (102) is inside it.
        QTest::newRow("exactly 7 days ago") << at(2025, 6, 3, 0, 10) << now << "6月";
        QTest::newRow("just inside 7 days") << at(2025, 6, 3, 0, 11) << now << "この7日";
        QTest::newRow("8 days ago") << at(2025, 6, 2, 12, 0) << now << "6月";
        // Dates after today, even in a later year, are put in "この7日".
        QTest::newRow("tomorrow") << at(2025, 6, 11, 9, 0) << now << "この7日";
        QTest::newRow("next year") << at(2026, 2, 1, 9, 0) << now << "この7日";
        // Older dates in now's year get the month alone; 107 shows that a date in an earlier year
        // also gets its year.
        QTest::newRow("March") << at(2025, 3, 31, 23, 59) << now << "3月";
        QTest::newRow("last December in January")
            << at(2024, 12, 20, 10, 0) << at(2025, 1, 10, 10, 0) << "2024年12月";
        // Labels follow calendar days, not elapsed time: one minute before midnight on New Year's
        // Eve is "昨日".
        QTest::newRow("new year's eve, seen just after midnight")
            << at(2024, 12, 31, 23, 59) << at(2025, 1, 1, 0, 0) << "昨日";
        // 15:30 UTC on 9 June is 00:30 on 10 June in Tokyo, so the day is judged in Tokyo time and
        // the label is "今日".
        QTest::newRow("a UTC date read in Tokyo")
            << QDateTime(QDate(2025, 6, 9), QTime(15, 30), Qt::UTC) << now << "今日";
        // Daylight saving began in New York on 9 March 2025: that day has 23 hours.
        const QTimeZone ny("America/New_York");
        // 00:30 on 10 March, the day after New York's 23-hour day.
        const QDateTime nyNow = at(2025, 3, 10, 0, 30, ny);
        // Only 23½ hours have passed, but the calendar day is the previous one, so the label is
        // "昨日".
        QTest::newRow("DST: start of the short day") << at(2025, 3, 9, 0, 0, ny) << nyNow << "昨日";
        // From 3 March 00:29 to 10 March 00:30 is only 167 hours because of the lost hour, yet the
        // label is the month: the cut-off is the same wall-clock time seven calendar days back,
        // not 168 hours.
        QTest::newRow("DST: seven calendar days, not 168 h") << at(2025, 3, 3, 0, 29, ny) << nyNow << "3月";
        QTest::newRow("DST: just inside seven calendar days") << at(2025, 3, 3, 0, 31, ny) << nyNow << "この7日";
        // Two calendar days back, across the change, is still inside the seven-day window.
        QTest::newRow("DST: late the day before the change") << at(2025, 3, 8, 23, 30, ny) << nyNow << "この7日";
    }
    void dayLabels()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QCOMPARE(SidebarModel::dayLabel(date, now), label);
    }

    void rowTexts()
    {
        const QDateTime now = at(2025, 6, 10, 15, 0);
        Recording r;
        r.title = QString();
        r.date = at(2025, 6, 10, 14, 5);
        r.duration = 90;
        QCOMPARE(SidebarModel::rowTitle(r), QStringLiteral("無題の録音"));
        // A date on now's day shows only the time; 90 seconds is shown as 2分, so minutes are not
        // truncated.
        QCOMPARE(SidebarModel::rowSubtitle(r, now), QStringLiteral("14:05 · 2分"));
        QCOMPARE(SidebarModel::rowSymbol(r), QStringLiteral("waveform"));
        r.title = QStringLiteral("  ");
        r.group = QStringLiteral("営業");
        r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        r.date = at(2025, 3, 5, 14, 5);
        // A whitespace-only title is kept as it stands; only the empty title above got the "無題の録音"
        // placeholder.
        QCOMPARE(SidebarModel::rowTitle(r), QStringLiteral("  "));
        // An earlier date gets the month, day and weekday. The folder is appended inside U+2068
        // and U+2069, the Unicode first-strong isolate and pop-isolate marks.
        QCOMPARE(SidebarModel::rowSubtitle(r, now), QStringLiteral("3月5日(水) 14:05 · 2分 · \u2068営業\u2069"));
        // With two tracks and a folder set, the symbol changes from "waveform".
        QCOMPARE(SidebarModel::rowSymbol(r), QStringLiteral("person.2.wave.2"));
    }

    // A title written by another program may hold line breaks; the row's one
    // line shows all of it.
    void titleOnOneLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("row");
        // Each line break becomes one space.
        QTest::newRow("LF") << QStringLiteral("改行\nのある\n題名") << QStringLiteral("改行 のある 題名");
        // CR LF counts as a single break, so it gives one space, not two.
        QTest::newRow("CRLF") << QStringLiteral("週次\r\n定例") << QStringLiteral("週次 定例");
        QTest::newRow("CR") << QStringLiteral("a\rb") << QStringLiteral("a b");
        // The Unicode line separator, paragraph separator and NEL are treated as breaks too.
        QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c\u0085d")
                                                      << QStringLiteral("a b c d");
        // Tabs and runs of spaces are not breaks and pass through unchanged.
        QTest::newRow("tab and blanks kept") << QStringLiteral("a\tb  c") << QStringLiteral("a\tb  c");
    }

    void titleOnOneLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, row);
        Recording r;
        r.title = title;
        QCOMPARE(SidebarModel::rowTitle(r), row);
    }

    // A direction mark in a folder stays inside it: joined with the time and
    // length, the folder is isolated, and "· 45分" is drawn where it was,
    // left to right. The stored text is unchanged.
    void directionMarksStayInTheirField_data()
    {
        QTest::addColumn<QString>("field");
        // The cases cover an unclosed override, an unclosed embedding, pops with nothing to close,
        // and plain right-to-left text.
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Eabc");
        QTest::newRow("right-to-left embedding, unclosed") << QStringLiteral("\u202Bשלום");
        QTest::newRow("stray pop") << QStringLiteral("abc\u202C\u2069");
        QTest::newRow("Hebrew") << QStringLiteral("שלום");
    }
    void directionMarksStayInTheirField()
    {
        QFETCH(QString, field);
        const QDateTime now = at(2025, 6, 10, 15, 0);
        Recording r;
        r.date = at(2025, 6, 10, 14, 5);
        r.duration = 45 * 60;
        r.group = field;
        const QString subtitle = SidebarModel::rowSubtitle(r, now);
        // The field is wrapped in isolate marks as it is; its own marks are neither removed nor
        // balanced.
        QCOMPARE(subtitle, QStringLiteral("14:05 · 45分 · ") + QChar(0x2068) + field + QChar(0x2069));
        // Building the subtitle leaves the recording's folder untouched.
        QCOMPARE(r.group, std::optional<QString>(field));

        // Drawn as the row draws it, "· 45分" keeps its place and order.
        QTextLayout layout(subtitle, QFont());
        QTextOption option;
        // Auto direction, as the row uses, so the paragraph direction comes from the text itself.
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // A very wide line keeps everything on the one line, so cursor positions are not disturbed
        // by wrapping.
        line.setLineWidth(10000);
        layout.endLayout();
        const qsizetype from = subtitle.indexOf(QStringLiteral("· 45分"));
        QVERIFY(from >= 0);
        qreal previous = -1;
        // Checks the five cursor positions at "·", the space, "4", "5" and "分". Strictly
        // increasing x means these characters are drawn left to right in stored order, whatever
        // marks the folder holds.
        for (qsizetype i = from; i <= from + 4; ++i) {
            const qreal x = line.cursorToX(int(i));
            QVERIFY2(x > previous, qPrintable(QString::number(i)));
            previous = x;
        }
    }

    void sectionsInOrderOfFirstAppearance()
    {
        // 12:00 on 10 June.
        const QDateTime now = at(2025, 6, 10, 12, 0);
        store({QStringLiteral("明日"), at(2025, 6, 11, 9, 0)});
        store({QStringLiteral("今朝"), at(2025, 6, 10, 9, 0)});
        store({QStringLiteral("昨夜"), at(2025, 6, 9, 23, 30)});
        store({QStringLiteral("先週"), at(2025, 6, 5, 9, 0)});
        store({QStringLiteral("五月"), at(2025, 5, 20, 9, 0)});
        store({QStringLiteral("昨年"), at(2024, 11, 2, 9, 0)});
        Library library;
        SidebarModel model(library);
        model.setClock([now] { return now; });
        // Sections follow the order in which their label first occurs in the newest-first list.
        // Tomorrow's recording comes first, so "この7日" leads, and "先週" later joins that same
        // section instead of opening a second one.
        QCOMPARE(sectionTitles(model), (QStringList{"この7日", "今日", "昨日", "5月", "2024年11月"}));
        // "先週" sits right after "明日" because both are in the first section.
        QCOMPARE(titles(model), (QStringList{"明日", "先週", "今朝", "昨夜", "五月", "昨年"}));
        QCOMPARE(model.filteredCount(), 6);
        QVERIFY(!model.noResults());
    }

    void clockMovesTheLabels()
    {
        // One minute before midnight, so the next step can cross into the next day.
        QDateTime now = at(2025, 6, 10, 23, 59);
        store({QStringLiteral("a"), at(2025, 6, 10, 9, 0)});
        Library library;
        SidebarModel model(library);
        model.setClock([&now] { return now; });
        QSignalSpy changed(&model, &SidebarModel::sectionsChanged);
        QCOMPARE(sectionTitles(model), QStringList{"今日"});
        model.rebuild();
        // A rebuild that leaves every label unchanged emits no sectionsChanged.
        QCOMPARE(changed.size(), 0); // nothing moved: the view keeps its rows
        now = at(2025, 6, 11, 0, 0);
        model.rebuild();
        // After midnight the same recording moves to "昨日", and one signal is emitted.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(sectionTitles(model), QStringList{"昨日"});
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // An empty query lists every recording, newest first.
        QTest::newRow("empty lists all") << "" << QStringList{"Abc 定例", "議事", "営業会議", "無題"};
        // Matching ignores case: "ABC" finds the title "Abc 定例" and the memo text "abc".
        QTest::newRow("case folded in title and memo") << "ABC" << QStringList{"Abc 定例", "議事"};
        // Transcript contents are searched. The last fixture's transcript is not valid UTF-8 and
        // is not matched, even though it contains the query's text.
        QTest::newRow("transcript only") << "見積もり" << QStringList{"営業会議"};
        QTest::newRow("tag") << "予算" << QStringList{"議事"};
        // "会議 営" spans the end of the title "営業会議", a space, and the start of its folder "営業". The
        // searched fields are joined with a single space in that order.
        QTest::newRow("across title and folder") << "会議 営" << QStringList{"営業会議"};
        QTest::newRow("across empty folder and tags") << "定例  予" << QStringList{};
        // Because fields are joined with spaces, a lone space matches every recording.
        QTest::newRow("one space matches everything")
            << " " << QStringList{"Abc 定例", "議事", "営業会議", "無題"};
        // The query is not split into words: two spaces must occur literally.
        QTest::newRow("spaces are part of the text") << "abc  定例" << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        store({QStringLiteral("Abc 定例"), at(2025, 6, 10, 12, 0)});
        store({QStringLiteral("議事"), at(2025, 6, 10, 11, 0), std::nullopt, {QStringLiteral("予算")},
               QByteArray("次回までにabcを確認")});
        store({QStringLiteral("営業会議"), at(2025, 6, 10, 10, 0), QStringLiteral("営業"), {}, QByteArray(),
               QByteArray("[00:01] 相手：見積もりを送ります\n")});
        store({QStringLiteral("無題"), at(2025, 6, 10, 9, 0), std::nullopt, {}, QByteArray(),
               QByteArray("\xff\xfe not UTF-8 見積もり")});
        Library library;
        SidebarModel model(library);
        model.setQuery(query);
        QCOMPARE(titles(model), found);
        // noResults is true exactly when a non-empty library yields no match.
        QCOMPARE(model.noResults(), found.isEmpty());
    }

    // Typing narrows the last result; deleting, a changed memo and a reload widen it again.
    void typingAndChangedTexts()
    {
        const Recording a = store({QStringLiteral("一"), at(2025, 6, 10, 12, 0), std::nullopt, {}, QByteArray("alpha")});
        store({QStringLiteral("二"), at(2025, 6, 10, 11, 0), std::nullopt, {}, QByteArray(), QByteArray("alps")});
        Library library;
        SidebarModel model(library);
        // Each step narrows or widens from the previous query; "lph" matches in the middle of
        // "alpha".
        const QList<QPair<QString, QStringList>> steps{
            {"a", {"一", "二"}}, {"al", {"一", "二"}}, {"alp", {"一", "二"}}, {"alph", {"一"}},
            {"alps", {"二"}},    {"alp", {"一", "二"}}, {"lph", {"一"}},
        };
        for (const auto &[query, found] : steps) {
            model.setQuery(query);
            QCOMPARE(titles(model), found);
        }
        writeFile(a.filePath(QStringLiteral("memo.txt")), "beta");
        // textsChanged makes the model read a's memo again. The query is still "lph", and "beta"
        // does not contain it.
        model.textsChanged(a.id);
        QCOMPARE(titles(model), QStringList{});
        model.setQuery(QStringLiteral("bet"));
        QCOMPARE(titles(model), QStringList{"一"});
        writeFile(a.filePath(QStringLiteral("memo.txt")), "gamma");
        // A library reload alone is enough for the model to drop the stale memo "beta".
        library.reload();
        QCOMPARE(titles(model), QStringList{});

        // Edited while no search runs: the next search reads it afresh.
        model.setQuery(QString());
        writeFile(a.filePath(QStringLiteral("memo.txt")), "delta");
        model.setQuery(QStringLiteral("delt"));
        QCOMPARE(titles(model), QStringList{"一"});

        // A memo saved through the library during a search is seen at once.
        QVERIFY(library.saveMemo(a, QStringLiteral("epsilon")).ok());
        QCOMPARE(titles(model), QStringList{});
        model.setQuery(QStringLiteral("epsil"));
        QCOMPARE(titles(model), QStringList{"一"});

        // Retitled in place.
        QVERIFY(library.updateRecording(a.id, [](Recording &r) { r.title = QStringLiteral("デルタ会議"); }).ok());
        model.setQuery(QStringLiteral("デルタ会"));
        QCOMPARE(titles(model), QStringList{"デルタ会議"});
    }

    void folderFilter()
    {
        const Recording a = store({QStringLiteral("a"), at(2025, 6, 10, 12, 0), QStringLiteral("営業")});
        store({QStringLiteral("b"), at(2025, 6, 10, 11, 0), QStringLiteral("営業 ")});
        store({QStringLiteral("c"), at(2025, 6, 10, 10, 0)});
        store({QStringLiteral("d"), at(2025, 6, 10, 9, 0), QStringLiteral("開発")});
        Library library;
        SidebarModel model(library);
        // Folders are listed once each, and "営業 " with its trailing space is kept apart from "営業".
        QCOMPARE(model.groups(), (QStringList{"営業", "営業 ", "開発"}));
        model.setGroupFilter(QStringLiteral("営業"));
        // The filter compares folders exactly, so b in "営業 " is left out.
        QCOMPARE(titles(model), QStringList{"a"});
        model.setQuery(QStringLiteral("b"));
        // Query and filter combine: b matches the query but not the filter.
        QCOMPARE(titles(model), QStringList{});
        QVERIFY(model.noResults());
        model.setQuery(QString());

        // Moving the folder's last recording out resets the filter to every recording.
        QSignalSpy filterChanged(&model, &SidebarModel::groupFilterChanged);
        // An empty name takes a out of its folder. "営業" then has no recordings, so the filter
        // resets once to every recording.
        QVERIFY(library.setGroup(a, QString()).ok());
        QCOMPARE(filterChanged.size(), 1);
        QCOMPARE(model.groupFilter(), QString());
        QCOMPARE(titles(model), (QStringList{"a", "b", "c", "d"}));

        // A filter on a folder that still exists survives a reload.
        model.setGroupFilter(QStringLiteral("開発"));
        // The filter survives a reload because "開発" still exists.
        library.reload();
        QCOMPARE(model.groupFilter(), QStringLiteral("開発"));
        QCOMPARE(titles(model), QStringList{"d"});
    }

    void emptyLibraryIsNotNoResults()
    {
        Library library;
        SidebarModel model(library);
        model.setQuery(QStringLiteral("x"));
        QVERIFY(model.sections().isEmpty());
        // An empty library has no sections but is not reported as "no results", so it stays
        // distinct from a search that found nothing.
        QVERIFY(!model.noResults());
    }
};

HARKLOG_TEST_GUIAPP_MAIN(TestSidebarModel)
#include "test_sidebar_model.moc"
