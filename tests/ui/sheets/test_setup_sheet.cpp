// The first-run setup: row states, the calendar folder and sound-server
// checks for real, and the sheet by objectName (Return runs done once; Escape
// and closing do nothing; the model row follows a loopback download).
#include "ui/sheets/setup_model.h"
#include "ui/sheets/setup_sheet.h"
#include "ui/sheets/sheets_strings.h"

#include "pipeline/whisper_model.h"
#include "platform/paths.h"

#include "https_server.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using namespace harklog;
using Row = SetupModel::Row;
namespace S = harklog::strings::sheets;

namespace {

// Fake device state that the probes below read: the three flags answer the readiness checks, and
// the two counters count how often the sheet asked to open the sound settings or to allow the
// calendar.
struct Flags {
    bool mic = false;
    bool calendar = false;
    bool screen = false;
    int soundSettings = 0;
    int calendarAsks = 0;
};

// The returned checks read through the pointer at every call, so a test can change a flag after
// the sheet is shown and the sheet sees it on its next check; the Flags must outlive the model.
// With claude set, a claudePath is given, and that makes the sheet show its Claude line.
SetupModel::Probes probes(Flags *f, bool claude = false)
{
    SetupModel::Probes p;
    p.microphoneReady = [f] { return f->mic; };
    p.calendarReady = [f] { return f->calendar; };
    p.screenReady = [f] { return f->screen; };
    p.openSoundSettings = [f] { ++f->soundSettings; };
    // Asking for the calendar also makes it ready, so the row can turn done on a later check.
    p.allowCalendar = [f] { ++f->calendarAsks; f->calendar = true; };
    if (claude)
        p.claudePath = QStringLiteral("/home/u/.local/bin/claude");
    return p;
}

// Whether the named part inside the named row is visible; false when the sheet has no row of that
// name.
bool shows(QWidget *sheet, const char *row, const char *part)
{
    QWidget *r = sheet->findChild<QWidget *>(QString::fromLatin1(row));
    return r && r->findChild<QWidget *>(QString::fromLatin1(part))->isVisible();
}

} // namespace

class TestSetupSheet : public QObject {
    Q_OBJECT
    WhisperModelDownloader m_idle{QUrl(QStringLiteral("https://127.0.0.1:9/none"))};

private slots:
    void percentText_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << "0%";
        // Percentages are cut, not rounded: 0.999 gives 99%, not 100%.
        QTest::newRow("truncated") << 0.999 << "99%";
        // 0.29 × 100 is 28.999999999999996 in double, so this row checks that cutting off the
        // fraction still yields 29%.
        QTest::newRow("binary fraction") << 29.0 / 100.0 << "29%";
        QTest::newRow("whole") << 1.0 << "100%";
    }
    void percentText()
    {
        QFETCH(double, progress);
        QFETCH(QString, text);
        QCOMPARE(SetupModel::percentText(progress), text);
    }

    void realChecks()
    {
        // The calendar row: a readable .ics file at any depth of the calendar folder.
        const auto calendar = SetupModel::defaultProbes().calendarReady;
        // The real check reads paths::calendarsRoot(), so the test starts with no calendar folder
        // and removes it again at the end.
        QDir(paths::calendarsRoot()).removeRecursively();
        QVERIFY(!calendar());
        QVERIFY(QDir().mkpath(paths::calendarsRoot() + QStringLiteral("/work/sub")));
        // An empty nested folder is not enough; only the .ics file inside it turns the check true.
        QVERIFY(!calendar());
        QFile ics(paths::calendarsRoot() + QStringLiteral("/work/sub/a.ics"));
        QVERIFY(ics.open(QIODevice::WriteOnly));
        ics.close();
        QVERIFY(calendar());
        QDir(paths::calendarsRoot()).removeRecursively();

        // The microphone row against the test sound server, which has a default source.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("no test sound server");
        // Uses the real microphone check; the calendar part above still runs when this part is
        // skipped.
        QVERIFY(SetupModel::defaultProbes().microphoneReady());
    }

    void rowsFollowTheChecks()
    {
        Flags f;
        f.screen = true;
        int done = 0;
        // The third argument true gives a Whisper row (with false, as in onlyStartCloses, there is
        // none); m_idle points at port 9 on loopback and is never clicked here.
        SetupSheet sheet(new SetupModel([&] { ++done; }, m_idle, true, nullptr, probes(&f)));
        sheet.show();
        QVERIFY(shows(&sheet, "setupScreenRow", "doneLabel"));
        QVERIFY(shows(&sheet, "setupMicRow", "actionButton"));
        QVERIFY(shows(&sheet, "setupOtherRow", "actionButton"));
        QVERIFY(shows(&sheet, "setupWhisperRow", "actionButton"));
        // No claudePath was given, so there is no Claude line.
        QVERIFY(!sheet.findChild<QWidget *>(QStringLiteral("setupClaudeLine")));
        f.mic = true;
        // The flag changes without any call into the sheet, so the test waits up to 30 s for the
        // sheet to check again.
        QTRY_VERIFY_WITH_TIMEOUT(shows(&sheet, "setupMicRow", "doneLabel"), 30000);
        QVERIFY(!shows(&sheet, "setupMicRow", "actionButton"));

        sheet.findChild<QWidget *>(QStringLiteral("setupCalendarRow"))
            ->findChild<QPushButton *>(QStringLiteral("actionButton"))->click();
        // The click reaches allowCalendar at once; the done label only follows on a later check.
        QCOMPARE(f.calendarAsks, 1);
        QTRY_VERIFY_WITH_TIMEOUT(shows(&sheet, "setupCalendarRow", "doneLabel"), 30000);
        sheet.findChild<QWidget *>(QStringLiteral("setupOtherRow"))
            ->findChild<QPushButton *>(QStringLiteral("actionButton"))->click();
        QCOMPARE(f.soundSettings, 1);
        // The other side's row never shows done.
        QVERIFY(!shows(&sheet, "setupOtherRow", "doneLabel"));
        // None of the row buttons counts as finishing the setup.
        QCOMPARE(done, 0);
    }

    void onlyStartCloses()
    {
        Flags f;
        int done = 0;
        auto *sheet = new SetupSheet(new SetupModel([&] { ++done; }, m_idle, false, nullptr, probes(&f, true)));
        QPointer<SetupSheet> alive(sheet);
        // Deleted on close and watched through the QPointer, so the test can tell whether Escape
        // or close got rid of the sheet.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("setupWhisperRow")));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("setupClaudeLine")));
        // Only "始める" takes Return; the rows' buttons never do.
        for (QPushButton *b : sheet->findChildren<QPushButton *>())
            QCOMPARE(b->isDefault(), b->objectName() == QStringLiteral("setupStartButton"));

        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet->close();
        // Neither Escape nor close() deleted or hid the sheet.
        QVERIFY(alive && sheet->isVisible());

        auto *mic = sheet->findChild<QWidget *>(QStringLiteral("setupMicRow"))->findChild<QPushButton *>(QStringLiteral("actionButton"));
        mic->setFocus();
        // Return with the microphone button focused still goes to the start button: done runs and
        // the sound settings stay unopened; the second Return must not call done a second time.
        QTest::keyClick(mic, Qt::Key_Return);
        QTest::keyClick(mic, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 30000);
        QCOMPARE(done, 1);
        QCOMPARE(f.soundSettings, 0);
    }

    void modelRowFollowsTheDownload()
    {
        const QString body = QDir::tempPath() + QStringLiteral("/model.bin");
        {
            QFile file(body);
            // A body one byte over minimumModelBytes, with its first four bytes written here.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(minimumModelBytes + 1) && file.write("lmgg") == 4);
        }
        test::HttpsServer server;
        QVERIFY(server.start());
        server.setHandler([&](const test::HttpsServer::Request &) {
            test::HttpsServer::Reply r;
            r.bodyFile = body;
            // Each reply waits 300 ms, long enough to see the row in its downloading state.
            r.delayMs = 300;
            return r;
        });
        WhisperModelDownloader downloader(server.url(QStringLiteral("/ggml-large-v3-turbo.bin")));
        Flags f;
        SetupSheet sheet(new SetupModel([] {}, downloader, true, nullptr, probes(&f)));
        sheet.show();
        auto *row = sheet.findChild<QWidget *>(QStringLiteral("setupWhisperRow"));
        row->findChild<QPushButton *>(QStringLiteral("actionButton"))->click();
        QVERIFY(row->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisible());
        // Right after the click the bar is shown at 0% and the action button is hidden.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("percentLabel"))->text(), QStringLiteral("0%"));
        QVERIFY(!shows(&sheet, "setupWhisperRow", "actionButton"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(&sheet, "setupWhisperRow", "doneLabel"), 120000);
        QVERIFY(!row->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisible());
        QFile::remove(body);
        // Removes the model the download stored, so later tests start without it.
        QDir(paths::modelsRoot()).removeRecursively();
    }
};

HARKLOG_TEST_GUI_MAIN(TestSetupSheet)
#include "test_setup_sheet.moc"
