// The Markdown export of one recording and the file name proposed for it.
#include "test_env.h"

#include "library/markdown_export.h"

#include <QTimeZone>

using namespace harklog;

// Qt Test runs each slot ending in _data first to fill a table of named columns, then runs the
// slot of the same name once per row, which reads the row's columns with QFETCH.
class TestExport : public QObject {
    Q_OBJECT

    static Recording meeting()
    {
        // The one recording that every row shares. Its own title never appears in the expected
        // bytes, so the heading comes from the first argument of markdownExport and not from the
        // record.
        Recording r;
        r.id = QStringLiteral("2024-03-05_090730");
        r.title = QStringLiteral("保存された題名");
        r.date = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30), QTimeZone("Asia/Tokyo"));
        // 754 seconds is about 12.6 minutes, and the expected date line shows 13, so the export
        // must round the minutes rather than cut them off.
        r.duration = 754;
        return r;
    }

private slots:
    void bytes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QByteArray>("bytes");
        // Each expected output is built from blocks. The heading and date line are always present,
        // and each later section appears only when its text is non-empty. Each section opens with
        // a blank line and ends in a newline that the given text lacks. The summary heading
        // carries the template name passed as the third argument.
        const QByteArray head = "# 定例会\n\n2024年3月5日 14:07・13分\n";
        const QByteArray summaryBlock = "\n## まとめ（議事録）\n\n## 要点\n- 決定\n";
        const QByteArray transcriptBlock = "\n## 文字起こし\n\n[00:01] 自分：はい\n";
        QTest::newRow("full") << "定例会" << "## 要点\n- 決定" << "[00:01] 自分：はい"
                              << head + summaryBlock + transcriptBlock;
        QTest::newRow("no transcript") << "定例会" << "## 要点\n- 決定" << "" << head + summaryBlock;
        QTest::newRow("no summary") << "定例会" << "" << "[00:01] 自分：はい" << head + transcriptBlock;
        // An empty title still gives the heading marker followed by nothing. It does not fall back
        // to the stored title or the id.
        QTest::newRow("empty title") << "" << "" << "[00:01] 自分：はい"
                                     << "# \n\n2024年3月5日 14:07・13分\n" + transcriptBlock;
    }
    void bytes()
    {
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, transcript);
        QFETCH(QByteArray, bytes);
        // Compared as a QByteArray, so the exact UTF-8 bytes and newlines count, not only the
        // text.
        QCOMPARE(markdownExport(title, meeting(), QStringLiteral("議事録"), summary, transcript), bytes);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << "定例会" << "定例会.md";
        // With no title, the name falls back to the id that was passed in, and the extension is
        // kept.
        QTest::newRow("empty title gives the id") << "" << "2024-03-05_090730.md";
        QTest::newRow("slash is no folder") << "A/B 会議" << "A／B 会議.md";
        // A slash and a leading dot are each replaced by their full-width forms rather than
        // dropped, so the rest of the title survives as it was.
        QTest::newRow("leading dot is not hidden") << ".env の話" << "．env の話.md";
        // 84 three-byte characters fill 252 bytes: with ".md", exactly 255.
        QTest::newRow("fits 255 bytes") << QString(90, u'字') << QString(84, u'字') + ".md";
        // Never cut inside a character: an emoji of 25 bytes does not fit after 240.
        QTest::newRow("cut between characters")
            << QString(80, u'字') + QStringLiteral("👨‍👩‍👧‍👦") << QString(80, u'字') + ".md";
    }
    void fileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        const QString got = exportFileName(title, meeting().id);
        QCOMPARE(got, name);
        // Checked for every row, because 255 bytes is the limit the names must keep, counted in
        // UTF-8 and not in characters.
        QVERIFY(got.toUtf8().size() <= 255);
    }
};

HARKLOG_TEST_MAIN(TestExport)
#include "test_export.moc"
