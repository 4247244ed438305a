// A three-hour meeting's transcript (5,000 speaker turns) in the transcript
// view, offscreen: the median time from the text to the first painted frame
// (parse, document, layout, paint), the median of parsing alone, and the
// median time to scroll one page and paint it.
//   transcript_view [runs]
#include "ui/components/transcript_model.h"
#include "ui/components/transcript_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString meeting()
{
    const QString stock = QStringLiteral("今日はの会議資料を確認してください。来週までに見積もりと予定表を送りますね、はいそうです");
    QRandomGenerator rng(7);
    QString text;
    for (int i = 0; i < 5000; ++i) {
        const int sec = i * 2 + int(rng.bounded(2));
        QString said;
        const int length = 10 + int(rng.bounded(110));
        for (int c = 0; c < length; ++c)
            said += stock.at(rng.bounded(stock.size()));
        text += QStringLiteral("[%1:%2] %3：%4\n")
                    .arg(sec / 60, 2, 10, QLatin1Char('0'))
                    .arg(sec % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 2 ? QStringLiteral("田中") : QStringLiteral("自分"), said);
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString text = meeting();

    std::vector<double> parse, firstFrame, page;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const auto turns = transcript::parse(text);
        parse.push_back(t.nsecsElapsed() / 1e6);
        if (turns.size() != 5000) {
            std::fprintf(stderr, "parsed %lld turns\n", static_cast<long long>(turns.size()));
            return 1;
        }
    }
    for (int r = 0; r < runs; ++r) {
        TranscriptView view;
        view.resize(900, 700);
        view.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        view.setText(text);
        const QImage frame = view.viewport()->grab().toImage();
        firstFrame.push_back(t.nsecsElapsed() / 1e6);
        if (frame.isNull())
            return 1;
        // Page down through the first part of the meeting, painting each page.
        QScrollBar *bar = view.verticalScrollBar();
        for (int p = 0; p < 20; ++p) {
            QElapsedTimer s;
            s.start();
            bar->setValue(bar->value() + bar->pageStep());
            view.viewport()->grab();
            page.push_back(s.nsecsElapsed() / 1e6);
        }
        QApplication::processEvents();
    }
    std::printf("median: %.1f ms text to first frame, 5,000 turns (target < 150 ms)\n", median(firstFrame));
    std::printf("median: %.1f ms parsing alone\n", median(parse));
    std::printf("median: %.2f ms to scroll one page and paint it (target < 16 ms)\n", median(page));
    return 0;
}
