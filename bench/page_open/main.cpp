// Opening a recording's page: the median time from selecting a recording
// (a 5,000-turn transcript, a summary and 200 slides) to the first painted
// page, offscreen. Also the first showing of its slides tab, and big texts
// near the read limits: a 3 MB and a 30 MB transcript (first painted page,
// then a jump to the middle and to the end of the page, then a page down,
// each painted) and a 16 MB summary (first painted page, resident memory
// the page added).

#include "ui/detail/detail_model.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/flow_registry.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/slides_file.h"
#include "library/summary_names.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <malloc.h>

using namespace harklog;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Formats seconds as m:ss, with minutes unbounded. For example, 125 gives "2:05" and 9998 gives
// "166:38".
QString clock(int s)
{
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Writes one recording under the data home: 5000 turns 2 s apart with alternating speakers, a
// 40-item summary, and 200 slides 45 s apart, each a different hue (i * 7 mod 360) with its own
// caption. It returns the Recording so its id can be opened.
Recording makeFixture()
{
    Recording r;
    r.date = QDateTime::fromSecsSinceEpoch(1750000000);
    r.id = Library::makeId(r.date);
    r.title = QStringLiteral("第3四半期の販売計画と新製品の発売時期についての打ち合わせ");
    r.duration = 3 * 3600;
    r.audioName = QStringLiteral("audio.wav");
    r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
    r.attendees = QStringList{QStringLiteral("山田 太郎 <taro@example.com>"), QStringLiteral("佐藤 花子 <hanako@example.com>")};
    r.tags = QStringList{QStringLiteral("営業"), QStringLiteral("定例"), QStringLiteral("新製品"), QStringLiteral("予算")};
    r.group = QStringLiteral("営業部");
    QDir().mkpath(r.folder());
    (void)Library::writeInfo(r);

    QString transcript;
    for (int i = 0; i < 5000; ++i)
        transcript += QStringLiteral("[%1] %2: 来月の発売に向けて、販売店への説明会を二回に分けて開く案を検討しています。\n")
                          .arg(clock(i * 2), i % 2 ? QStringLiteral("相手") : QStringLiteral("自分"));
    (void)fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")), transcript);
    QString summary = QStringLiteral("## 決まったこと\n");
    for (int i = 0; i < 40; ++i)
        summary += QStringLiteral("- 説明会は二回に分けて開く（%1）\n").arg(i);
    (void)fileio::writeTextAtomically(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), summary);

    QDir().mkpath(r.filePath(QStringLiteral("slides")));
    QList<Slide> list;
    for (int i = 0; i < 200; ++i) {
        QImage picture(1280, 720, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 7 % 360, 60, 230));
        QPainter p(&picture);
        p.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 48));
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("資料 %1").arg(i + 1));
        p.end();
        // The slide number is padded to 4 digits and its second to 5. For example, i = 2 gives
        // "0003_00090.jpg".
        const QString name = QStringLiteral("%1_%2.jpg").arg(i + 1, 4, 10, QLatin1Char('0')).arg(i * 45, 5, 10, QLatin1Char('0'));
        picture.save(r.filePath(QStringLiteral("slides/") + name), "JPG", 85);
        list.append({name, i * 45, QStringLiteral("資料 %1\n販売計画\n発売時期\n説明会").arg(i + 1)});
    }
    (void)slides::write(r.folder(), list);

    // A 60 s tone at 16 kHz mono as the audio file. sox's exit code is not checked.
    QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                              QStringLiteral("-c"), QStringLiteral("1"), r.filePath(r.audioName),
                                              QStringLiteral("synth"), QStringLiteral("60"), QStringLiteral("sine"),
                                              QStringLiteral("440")});
    return r;
}

// A meeting's transcript of about `bytes` bytes in UTF-8: two speakers,
// turns of 10 to 120 characters.
QString bigTranscript(qsizetype bytes)
{
    const QString stock = QStringLiteral("今日はの会議資料を確認してください。来週までに見積もりと予定表を送りますね、はいそうです");
    // A fixed seed, so the same text is built on every run.
    QRandomGenerator rng(7);
    QString text;
    qsizetype size = 0;
    // Stops after the first line that brings the UTF-8 size to `bytes` or more, so the text runs
    // slightly over the target.
    for (int i = 0; size < bytes; ++i) {
        QString said;
        // Turn lengths run from 10 to 119 characters, each picked from the stock characters.
        const int length = 10 + int(rng.bounded(110));
        for (int c = 0; c < length; ++c)
            said += stock.at(rng.bounded(stock.size()));
        // Turns are 3 s apart, and the speakers alternate starting with 自分.
        const QString line = QStringLiteral("[%1] %2：%3\n").arg(clock(i * 3), i % 2 ? QStringLiteral("相手") : QStringLiteral("自分"), said);
        size += line.toUtf8().size();
        text += line;
    }
    return text;
}

// A summary of about `bytes` bytes: sections of headings, items, links, code
// and paragraphs, as a model writes them.
QString bigSummary(qsizetype bytes)
{
    QString text;
    qsizetype size = 0;
    // Repeats one section, numbered by i, until its UTF-8 size reaches `bytes`. Like the
    // transcript, it ends slightly over.
    for (int i = 0; size < bytes; ++i) {
        const QString section =
            QStringLiteral("## 決まったこと %1\n"
                           "- 説明会は**二回**に分けて開く（[資料](https://example.com/doc/%1)）\n"
                           "  - 二回目は `大阪` で開き、販売店の担当者を全員招く\n"
                           "1. 見積もりを取る\n"
                           "- [ ] 予算案を金曜までに作る（田中）\n"
                           "来月の発売に向けて、販売店への説明会を二回に分けて開く案を検討しました。"
                           "一回目は東京で、二回目は大阪で開き、資料は共通にします。費用は前回の説明会とほぼ同じと見込んでいます。\n"
                           "\n")
                .arg(i);
        size += section.toUtf8().size();
        text += section;
    }
    return text;
}

Recording bigFixture(const QString &title, const QString &transcript, const QString &summary)
{
    // Each call moves the date one more hour on, so the big fixtures get distinct ids.
    static int made = 0;
    Recording r;
    r.date = QDateTime::fromSecsSinceEpoch(1760000000 + 3600 * ++made);
    r.id = Library::makeId(r.date);
    r.title = title;
    r.duration = 3 * 3600;
    r.audioName = QStringLiteral("audio.wav");
    QDir().mkpath(r.folder());
    (void)Library::writeInfo(r);
    (void)fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")), transcript);
    // With an empty summary, no summary file is written.
    if (!summary.isEmpty())
        (void)fileio::writeTextAtomically(r.filePath(summaryFileName(QStringLiteral("録音メモ"))), summary);
    return r;
}

// Resident memory in MB from the VmRSS line, in kB / 1024. It returns 0 when the file or line is
// missing.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Runs the event loop until `target` has been painted once.
class PaintWatch : public QObject {
public:
    bool painted = false;
    // Returns false, so the paint still reaches the widget.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Processes events in slices of at most 5 ms until `target` paints. It keeps looping if the widget
// never paints. The filter is removed before `watch` goes out of scope.
void waitPainted(QWidget *target)
{
    PaintWatch watch;
    target->installEventFilter(&watch);
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    target->removeEventFilter(&watch);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir sandbox;
    qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.path() + QStringLiteral("/config")));
    // Set before QApplication is built, so the offscreen platform is the one loaded.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans CJK JP")));

    const Recording fixture = makeFixture();
    // Built after the fixture is on disk, so it can include that recording.
    Library library;
    FlowRegistry registry(library);

    std::vector<double> open, slidesTab;
    // Twenty-one rounds, so the median is index 10.
    const int rounds = 21;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // A new view each round, so every round measures a first open.
        auto *view = new DetailView(registry, library, fixture.id);
        view->resize(1100, 800);
        view->show();
        // Timing ends at the first paint of the child named "pageColumn".
        waitPainted(view->findChild<QWidget *>(QStringLiteral("pageColumn")));
        open.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        view->model().setTab(DetailModel::SlidesTab);
        waitPainted(view->findChild<QWidget *>(QStringLiteral("slidesTab")));
        slidesTab.push_back(timer.nsecsElapsed() / 1e6);

        view->leave();
        delete view;
        // Deferred deletions posted during teardown run now, so they do not pile up across rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("median: %.1f ms (target < 200 ms)\n", median(open));
    std::printf("slides tab median: %.1f ms\n", median(slidesTab));

    struct Big {
        const char *name;
        Recording rec;
        double firstTarget;
        int rounds;
    };
    std::vector<Big> transcripts;
    // 3 << 20 is 3,145,728 bytes, and 30 << 20 is 31,457,280.
    transcripts.push_back({"3 MB transcript", bigFixture(QStringLiteral("3 MB"), bigTranscript(3 << 20), {}), 300, 5});
    transcripts.push_back({"30 MB transcript", bigFixture(QStringLiteral("30 MB"), bigTranscript(30 << 20), {}), 2000, 3});
    // One line of a million characters with no line break, as a text from
    // elsewhere may be.
    QString line;
    // Appends until the UTF-8 size reaches 3 << 20, with no line break anywhere.
    while (line.toUtf8().size() < (3 << 20))
        line += QStringLiteral("来月の発売に向けて、販売店への説明会を二回に分けて開く案を検討しています");
    transcripts.push_back({"3 MB one-line transcript", bigFixture(QStringLiteral("one line"), line, {}), 300, 5});
    const Recording summarised = bigFixture(QStringLiteral("16 MB"), QStringLiteral("[00:01] 自分：はい\n"), bigSummary(16 << 20));
    // The library was built before these four recordings existed. Reloading makes them findable by
    // id.
    library.reload();

    for (const Big &big : transcripts) {
        std::vector<double> first, middle, end, page;
        for (int round = 0; round < big.rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            auto *view = new DetailView(registry, library, big.rec.id);
            view->resize(1100, 800);
            view->show();
            // Switched right after show(), so the first paint waited for is the transcript's.
            view->model().setTab(DetailModel::TranscriptTab);
            auto *text = view->findChild<QAbstractScrollArea *>(QStringLiteral("transcriptText"));
            waitPainted(text->viewport());
            first.push_back(timer.nsecsElapsed() / 1e6);

            // Scrolling is done on the page's scroll area, not on the transcript widget itself.
            QScrollBar *bar = view->findChild<QScrollArea *>(QStringLiteral("pageScroll"))->verticalScrollBar();
            auto step = [&](int value, std::vector<double> &into) {
                timer.restart();
                bar->setValue(value);
                waitPainted(text->viewport());
                into.push_back(timer.nsecsElapsed() / 1e6);
                // The rows just laid out settle the page's height.
                QCoreApplication::processEvents();
            };
            // Maps the transcript's mid-height into pageColumn coordinates and uses that y as the
            // scroll value.
            step(text->mapTo(view->findChild<QWidget *>(QStringLiteral("pageColumn")), QPoint(0, text->height() / 2)).y(), middle);
            // Five steps of one pageStep each, starting from the middle.
            for (int p = 0; p < 5; ++p)
                step(bar->value() + bar->pageStep(), page);
            // The jump to the end comes after the page-downs, so rows up to there may already be
            // laid out.
            step(bar->maximum(), end);
            view->leave();
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("%s, first painted page: %.1f ms (target < %.0f ms)\n", big.name, median(first), big.firstTarget);
        std::printf("%s, to the middle: %.1f ms (target < 100 ms)\n", big.name, median(middle));
        std::printf("%s, a page down: %.1f ms (target < 100 ms)\n", big.name, median(page));
        std::printf("%s, to the end: %.1f ms (target < 100 ms)\n", big.name, median(end));
    }

    std::vector<double> summaryFirst;
    double added = 0;
    for (int round = 0; round < 3; ++round) {
        // Returns freed heap to the system first, so `before` reflects memory still in use.
        malloc_trim(0);
        const double before = residentMB();
        QElapsedTimer timer;
        timer.start();
        auto *view = new DetailView(registry, library, summarised.id);
        view->resize(1100, 800);
        view->show();
        auto *text = view->findChild<QAbstractScrollArea *>(QStringLiteral("summaryText"));
        waitPainted(text->viewport());
        summaryFirst.push_back(timer.nsecsElapsed() / 1e6);
        // Only the first round's growth is kept as the figure for added memory.
        if (round == 0)
            added = residentMB() - before;
        view->leave();
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("16 MB summary, first painted page: %.1f ms (target < 1000 ms)\n", median(summaryFirst));
    std::printf("16 MB summary, resident memory added: %.0f MB (target < 300 MB)\n", added);
    return 0;
}
