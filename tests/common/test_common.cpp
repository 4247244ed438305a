/*
 * Checks the shared helpers against fixed inputs: grapheme counting and cutting, trimming, single
 * path component checks, strict UTF-8 decoding, UUID text, seconds since the reference date,
 * Japanese dates and durations, compact JSON numbers and strings, and atomic text files. Most
 * tests are data driven: each `_data` slot adds named rows whose columns the matching slot reads
 * back with QFETCH, in the same order and types. Only atomicWritesAndReads touches the disk, under
 * the sandbox root from test_env.
 */
#include "test_env.h"

#include "common/fileio.h"
#include "common/format.h"
#include "common/json.h"
#include "common/text.h"
#include "common/time.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace harklog;

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void graphemes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascii") << QStringLiteral("abcdef") << 6 << 3 << QStringLiteral("abc");
        QTest::newRow("japanese") << QStringLiteral("会議の記録") << 5 << 2 << QStringLiteral("会議");
        // The three people are joined by zero-width joiners into one grapheme cluster, so the
        // count is 2 with the trailing "x".
        QTest::newRow("family emoji is one") << QStringLiteral("👨‍👩‍👧x") << 2 << 1 << QStringLiteral("👨‍👩‍👧");
        QTest::newRow("flag is one") << QStringLiteral("🇯🇵🇯🇵") << 2 << 1 << QStringLiteral("🇯🇵");
        QTest::newRow("combining mark") << QStringLiteral("e\u0301a") << 2 << 1 << QStringLiteral("e\u0301");
        // CR followed by LF is a single cluster, so "a\r\nb" counts 3 and a prefix of 2 keeps the
        // whole line ending.
        QTest::newRow("crlf is one") << QStringLiteral("a\r\nb") << 3 << 2 << QStringLiteral("a\r\n");
        // Asking for more characters than the text has returns the text unchanged.
        QTest::newRow("prefix longer than text") << QStringLiteral("ab") << 2 << 10 << QStringLiteral("ab");
        QTest::newRow("empty") << QString() << 0 << 3 << QString();
    }
    void graphemes()
    {
        QFETCH(QString, input);
        QFETCH(int, count);
        QFETCH(int, n);
        QFETCH(QString, prefix);
        QCOMPARE(text::graphemeCount(input), count);
        QCOMPARE(text::graphemePrefix(input, n), prefix);
    }

    void graphemePrefixWithinUnits()
    {
        const QString family = QStringLiteral("👨‍👩‍👧"); // one character, 8 UTF-16 units
        // The third argument caps UTF-16 units: "a" plus one family is 1 + 8 = 9 units, which fits
        // 16, but a second family would make 17, so it is dropped whole.
        QCOMPARE(text::graphemePrefix(QStringLiteral("a") + family + family, 10, 16), QStringLiteral("a") + family);
        // With a cap of 8, "a" plus the family needs 9 units, and a cluster is never split, so
        // only "a" remains; with 7 in the next line, nothing fits at all.
        QCOMPARE(text::graphemePrefix(QStringLiteral("a") + family, 10, 8), QStringLiteral("a"));
        QCOMPARE(text::graphemePrefix(family, 10, 7), QString());
        // The character count still cuts first.
        QCOMPARE(text::graphemePrefix(QStringLiteral("abcdef"), 3, 100), QStringLiteral("abc"));
    }

    void trims()
    {
        QCOMPARE(text::trimmedWhitespace(QStringLiteral(" \n a b\t\n")), QStringLiteral("a b"));
        QCOMPARE(text::trimmedBlanks(QStringLiteral(" \t a b \t")), QStringLiteral("a b"));
        // trimmedBlanks strips only spaces and tabs, so the trailing newline survives.
        QCOMPARE(text::trimmedBlanks(QStringLiteral(" name\n")), QStringLiteral("name\n"));
        // By default the ideographic space is not a blank; passing true, as in the next line, also
        // strips it and the no-break space.
        QCOMPARE(text::trimmedBlanks(QStringLiteral("\u3000名前\u3000")), QStringLiteral("\u3000名前\u3000"));
        QCOMPARE(text::trimmedBlanks(QStringLiteral("\u3000名前\u00a0"), true), QStringLiteral("名前"));
        // Each line break, carriage return, tab and U+2028 becomes one space, so "\r\t" turns into
        // two spaces rather than one.
        QCOMPARE(text::singleLine(QStringLiteral("a\nb\r\tc\u2028d")), QStringLiteral("a b  c d"));
    }

    void pathComponents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("id") << QStringLiteral("2025-06-02_103005_2") << true;
        QTest::newRow("file") << QStringLiteral("audio.m4a") << true;
        QTest::newRow("hidden file") << QStringLiteral(".x") << true;
        // Empty, "." and "..", any slash and any NUL are refused, while a leading dot alone is
        // allowed.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dotdot") << QStringLiteral("..") << false;
        QTest::newRow("slash") << QStringLiteral("../etc") << false;
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << false;
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    }
    void pathComponents()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(text::isSinglePathComponent(name), ok);
    }

    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("japanese") << QStringLiteral("会議🎤").toUtf8() << true;
        // The first two bytes of a three-byte character, so the sequence ends unfinished.
        QTest::newRow("cut inside a character") << QStringLiteral("会").toUtf8().left(2) << false;
        QTest::newRow("latin-1") << QByteArray("caf\xe9") << false;
        // An overlong two-byte form, which strict decoding must refuse even though a lax decoder
        // would read it as a slash.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
    }
    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        const auto decoded = text::decodeUtf8(bytes);
        QCOMPARE(decoded.has_value(), ok);
        QCOMPARE(text::isValidUtf8(bytes), ok);
        // A valid input must round-trip byte for byte through the decoded string.
        if (ok)
            QCOMPARE(decoded->toUtf8(), bytes);
    }

    void uuidTexts()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
        // The text form is upper case and carries no braces.
        QCOMPARE(text::uuidText(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
        const QString fresh = text::newUuidText();
        QCOMPARE(fresh, fresh.toUpper());
        QVERIFY(!QUuid::fromString(fresh).isNull());
        QVERIFY(fresh != text::newUuidText());
    }

    void referenceSeconds()
    {
        // The reference date, 2001-01-01 00:00 UTC, is zero; earlier times are negative.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(timeutil::toReferenceSeconds(reference), 0.0);
        QCOMPARE(timeutil::fromReferenceSeconds(0), reference);
        QCOMPARE(timeutil::toReferenceSeconds(reference.addSecs(-60)), -60.0);
        const QDateTime t = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5, 250), QTimeZone("Asia/Tokyo"));
        QCOMPARE(timeutil::fromReferenceSeconds(timeutil::toReferenceSeconds(t)), t);
        // 10:30:05.25 in Tokyo is 01:30:05.25 UTC; 8918 whole days since the reference give
        // 770515200 s, and 5405.25 s more give 770520605.25.
        QCOMPARE(timeutil::toReferenceSeconds(t), 770520605.25);
        // Absurd values from a hand-edited file stay usable dates.
        QVERIFY(timeutil::fromReferenceSeconds(1e300).isValid());
        // A huge negative value still yields a valid date that sorts before the reference.
        QVERIFY(timeutil::fromReferenceSeconds(-1e300) < reference);
    }

    void japaneseDates()
    {
        const QDateTime t(QDate(2025, 6, 2), QTime(10, 30, 5), QTimeZone("Asia/Tokyo"));
        // A style of None drops that half: here the time, and in the next call the date.
        QCOMPARE(timeutil::formatJapanese(t, timeutil::DateStyle::Long, timeutil::DateStyle::None),
                 QStringLiteral("2025年6月2日"));
        QCOMPARE(timeutil::formatJapanese(t, timeutil::DateStyle::None, timeutil::DateStyle::Short),
                 QStringLiteral("10:30"));
        QCOMPARE(timeutil::formatJapaneseSkeleton(t, QStringLiteral("MMMMdEEEE")), QStringLiteral("6月2日月曜日"));
    }

    void compactJson()
    {
        QJsonObject o;
        o.insert(QStringLiteral("path"), QStringLiteral("a/b"));
        o.insert(QStringLiteral("text"), QStringLiteral("会議 \"引用\"\n"));
        o.insert(QStringLiteral("n"), 1.5);
        o.insert(QStringLiteral("whole"), 60.0);
        o.insert(QStringLiteral("list"), QJsonArray{true, QJsonValue::Null});
        // Keys come out sorted, the slash is escaped as "\/", the whole 60.0 is written as 60 and
        // the Japanese text stays unescaped.
        QCOMPARE(*json::compact(o), QByteArray("{\"list\":[true,null],\"n\":1.5,\"path\":\"a\\/b\",\"text\":\"会議 \\\"引用\\\"\\n\",\"whole\":60}"));
        QCOMPARE(*json::number(770520605.25), QByteArray("770520605.25"));
        // Negative zero is written as plain 0.
        QCOMPARE(*json::number(-0.0), QByteArray("0"));
        QCOMPARE(*json::number(0.1), QByteArray("0.1"));
        // NaN and infinity have no JSON form, so number gives no value for them.
        QVERIFY(!json::number(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!json::number(std::numeric_limits<double>::infinity()));
        QCOMPARE(json::string(QStringLiteral("\x01")), QByteArray("\"\\u0001\""));
    }

    void atomicWritesAndReads()
    {
        const QString dir = test::sandboxRoot() + QStringLiteral("/files");
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/note.txt");
        QVERIFY(fileio::writeTextAtomically(path, QStringLiteral("一")).ok());
        // The second write replaces the first in place.
        QVERIFY(fileio::writeTextAtomically(path, QStringLiteral("二")).ok());
        QCOMPARE(*fileio::readText(path), QStringLiteral("二"));
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1); // no temporary file left

        // A target whose folder is a file cannot be written; nothing else changes.
        const auto failed = fileio::writeTextAtomically(path + QStringLiteral("/inner"), QStringLiteral("x"));
        // A path below an ordinary file cannot be created; the failure carries a message and the
        // existing file keeps its text.
        QVERIFY(!failed.ok());
        QVERIFY(!failed.error().message.isEmpty());
        QCOMPARE(*fileio::readText(path), QStringLiteral("二"));

        QFile bad(dir + QStringLiteral("/bad.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Bytes that are not valid UTF-8 make readText give no value, as a missing file does.
        bad.write("ok \xff\xfe");
        bad.close();
        QVERIFY(!fileio::readText(bad.fileName()));
        QVERIFY(!fileio::readText(dir + QStringLiteral("/missing.txt")));
    }

    void clock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0:00");
        // Seconds are cut, not rounded: 59.9 shows as 0:59.
        QTest::newRow("59.9") << 59.9 << QStringLiteral("0:59");
        QTest::newRow("65") << 65.0 << QStringLiteral("1:05");
        QTest::newRow("3599") << 3599.0 << QStringLiteral("59:59");
        // Hours appear only from 3600 s on.
        QTest::newRow("3600") << 3600.0 << QStringLiteral("1:00:00");
        QTest::newRow("36000") << 36000.0 << QStringLiteral("10:00:00");
        // Negative, NaN and infinite inputs all fall back to 0:00.
        QTest::newRow("negative") << -3.0 << QStringLiteral("0:00");
        QTest::newRow("nan") << std::nan("") << QStringLiteral("0:00");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("0:00");
    }
    void clock()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatClock(seconds), text);
    }

    void japaneseDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Under a minute the seconds are cut: 59.9 gives 59秒.
        QTest::newRow("59.9") << 59.9 << QStringLiteral("59秒");
        QTest::newRow("60") << 60.0 << QStringLiteral("1分");
        // From a minute on the value rounds to whole minutes: 89 s is 1.48 min, so 1分, and 90 s is
        // 1.5 min, so 2分.
        QTest::newRow("89") << 89.0 << QStringLiteral("1分");
        QTest::newRow("90") << 90.0 << QStringLiteral("2分");
        QTest::newRow("3569") << 3569.0 << QStringLiteral("59分");
        // 3570 s rounds to 60 minutes, which is shown as one hour and zero minutes.
        QTest::newRow("3570") << 3570.0 << QStringLiteral("1時間0分");
        QTest::newRow("5400") << 5400.0 << QStringLiteral("1時間30分");
        // A negative value is cut toward zero, so -5.5 gives -5秒.
        QTest::newRow("-5.5") << -5.5 << QStringLiteral("-5秒");
        QTest::newRow("nan") << std::nan("") << QStringLiteral("0秒");
    }
    void japaneseDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatDurationJapanese(seconds), text);
    }

    void hugeValuesDoNotOverflow()
    {
        // 1e300 seconds must still give text without an integer overflow.
        QVERIFY(!formatClock(1e300).isEmpty());
        QVERIFY(formatDurationJapanese(1e300).endsWith(QStringLiteral("分")));
    }
};

HARKLOG_TEST_MAIN(TestCommon)
#include "test_common.moc"
