// Capture folders left by a program that did not end are filed at the next
// start; folders without sound, and folders a live program holds, are not.
#include "test_env.h"

#include "library/capture_folder.h"
#include "library/capture_recovery.h"
#include "library/library.h"
#include "platform/paths.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cmath>

using namespace harklog;

namespace {

// A float32 CAF tone as the recorder writes it.
void makeTone(const QString &path, double seconds)
{
    const QStringList args = {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                              QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                              QStringLiteral("floating-point"), QStringLiteral("-b"), QStringLiteral("32"),
                              path, QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),
                              QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")};
    QByteArray out;
    QVERIFY2(test::run(QStringLiteral("sox"), args, &out) == 0, out.constData());
}

void writeBytes(const QString &path, qsizetype size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(QByteArray(size, '\0')) == size);
}

QString newCapture(capturefolder::Lock *keep = nullptr)
{
    auto created = capturefolder::create();
    if (!created.ok())
        return QString();
    if (keep)
        *keep = std::move(created.value().lock);
    return created.value().folder;
}

} // namespace

class TestCaptureRecovery : public QObject {
    Q_OBJECT
private slots:
    void orphansAreFiledOldestFirst()
    {
        // Recorded at 10:00 for 3 s, with its start and a memo.
        const QDateTime tenOClock(QDate(2025, 6, 2), QTime(10, 0, 0));
        const QString withStart = newCapture();
        QVERIFY(!withStart.isEmpty());
        makeTone(withStart + QStringLiteral("/mic.caf"), 2);
        makeTone(withStart + QStringLiteral("/system.caf"), 3);
        capturefolder::writeStarted(withStart, tenOClock);
        QVERIFY(capturefolder::writeMemo(withStart, QStringLiteral("決定事項：来週")).ok());

        // Older, and killed before its start was written: its track's last
        // write (09:00:10) less its 1.5 s.
        const QString withoutStart = newCapture();
        makeTone(withoutStart + QStringLiteral("/mic.caf"), 1.5);
        {
            QFile track(withoutStart + QStringLiteral("/mic.caf"));
            QVERIFY(track.open(QIODevice::ReadWrite));
            QVERIFY(track.setFileTime(QDateTime(QDate(2025, 6, 2), QTime(9, 0, 10)), QFileDevice::FileModificationTime));
        }

        // Only headers: nothing to file.
        const QString silent = newCapture();
        writeBytes(silent + QStringLiteral("/mic.caf"), 4096);
        writeBytes(silent + QStringLiteral("/system.caf"), 130);

        // Still being recorded by a live program.
        capturefolder::Lock running;
        const QString live = newCapture(&running);
        makeTone(live + QStringLiteral("/mic.caf"), 1);

        // Half made by a program that died at once.
        QDir().mkpath(paths::capturesRoot() + QStringLiteral("/.making-1"));

        Library library;
        QList<QPair<QDateTime, QDateTime>> asked;
        FilingHooks hooks;
        hooks.bestEvent = [&asked](QDateTime start, QDateTime end) -> QCoro::Task<std::optional<CalendarMatch>> {
            asked.append({start, end});
            co_return std::nullopt;
        };
        library.setFilingHooks(hooks);
        CaptureRecovery recovery(library);
        QSignalSpy recovered(&recovery, &CaptureRecovery::recovered);

        const QStringList ids = QCoro::waitFor(recovery.recoverOrphans());
        QCOMPARE(ids, (QStringList{QStringLiteral("2025-06-02_090008"), QStringLiteral("2025-06-02_100000")}));
        QCOMPARE(recovered.count(), 1);
        QCOMPARE(recovered.first().first().toStringList(), ids);
        QCOMPARE(library.message(), QString()); // the silent folder raises no banner
        QCOMPARE(library.items().size(), 2);

        const Recording filed = library.items().first(); // newest first
        QCOMPARE(filed.id, QStringLiteral("2025-06-02_100000"));
        QCOMPARE(filed.title, QStringLiteral("会議 6月2日 10:00"));
        QCOMPARE(filed.title, meetingTitle(tenOClock));
        QCOMPARE(filed.date, tenOClock);
        QCOMPARE(filed.memoText(), std::optional<QString>(QStringLiteral("決定事項：来週")));
        QVERIFY2(std::abs(filed.duration - 3.0) < 0.05, qPrintable(QString::number(filed.duration)));
        QCOMPARE(library.items().last().date, QDateTime(QDate(2025, 6, 2), QTime(9, 0, 8, 500)));
        QVERIFY(!library.items().last().memoText());
        // The calendar is asked about the meeting's own span, not up to now.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last(), qMakePair(tenOClock, tenOClock.addSecs(3)));

        // Filed folders are gone; the silent one stays, marked; the live one is untouched.
        QVERIFY(!QFile::exists(withStart));
        QVERIFY(!QFile::exists(withoutStart));
        QVERIFY(capturefolder::isMarkedNoSound(silent));
        QVERIFY(QFile::exists(live + QStringLiteral("/mic.caf")));
        QVERIFY(!capturefolder::isMarkedNoSound(live));
        QVERIFY(!QFile::exists(paths::capturesRoot() + QStringLiteral("/.making-1")));

        // The next start files nothing again: the silent folder is not retried.
        QVERIFY(QCoro::waitFor(recovery.recoverOrphans()).isEmpty());
        QCOMPARE(recovered.count(), 1);
        QCOMPARE(library.items().size(), 2);
        QVERIFY(QFile::exists(silent));
        QCOMPARE(QDir(Library::recordingsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

        // Once its program is gone, the live one is filed too.
        running.release();
        QCOMPARE(QCoro::waitFor(recovery.recoverOrphans()).size(), 1);
        QVERIFY(!QFile::exists(live));
        QCOMPARE(capturefolder::list(), QStringList{silent});
    }

    void claimIsExclusive()
    {
        const QString folder = newCapture();
        std::optional<capturefolder::Lock> first = capturefolder::claim(folder);
        QVERIFY(first);
        QVERIFY(!capturefolder::claim(folder));
        first.reset();
        QVERIFY(capturefolder::claim(folder));
        // Only capture folders are ever removed.
        const QString elsewhere = QDir::temp().filePath(QStringLiteral("meeting-00000000-0000-0000-0000-000000000000"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(!capturefolder::remove(elsewhere));
        QVERIFY(QFile::exists(elsewhere));
        QVERIFY(capturefolder::remove(folder));
        QVERIFY(!capturefolder::claim(folder));
    }
};

HARKLOG_TEST_MAIN(TestCaptureRecovery)
#include "test_capture_recovery.moc"
