// Opening a recording's page: the median time from selecting a recording
// (a 5,000-turn transcript, a summary and 200 slides) to the first painted
// page, offscreen. Also the first showing of its slides tab.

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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString clock(int s)
{
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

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
        const QString name = QStringLiteral("%1_%2.jpg").arg(i + 1, 4, 10, QLatin1Char('0')).arg(i * 45, 5, 10, QLatin1Char('0'));
        picture.save(r.filePath(QStringLiteral("slides/") + name), "JPG", 85);
        list.append({name, i * 45, QStringLiteral("資料 %1\n販売計画\n発売時期\n説明会").arg(i + 1)});
    }
    (void)slides::write(r.folder(), list);

    QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                              QStringLiteral("-c"), QStringLiteral("1"), r.filePath(r.audioName),
                                              QStringLiteral("synth"), QStringLiteral("60"), QStringLiteral("sine"),
                                              QStringLiteral("440")});
    return r;
}

// Runs the event loop until `target` has been painted once.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans CJK JP")));

    const Recording fixture = makeFixture();
    Library library;
    FlowRegistry registry(library);

    std::vector<double> open, slidesTab;
    const int rounds = 21;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto *view = new DetailView(registry, library, fixture.id);
        view->resize(1100, 800);
        view->show();
        waitPainted(view->findChild<QWidget *>(QStringLiteral("pageColumn")));
        open.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        view->model().setTab(DetailModel::SlidesTab);
        waitPainted(view->findChild<QWidget *>(QStringLiteral("slidesTab")));
        slidesTab.push_back(timer.nsecsElapsed() / 1e6);

        view->leave();
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("median: %.1f ms (target < 200 ms)\n", median(open));
    std::printf("slides tab median: %.1f ms\n", median(slidesTab));
    return 0;
}
