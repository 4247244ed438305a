// Builds "transcript.txt" for a synthetic 3-hour two-track meeting with 4,000
// segments a track and prints the median time.
//   transcript_merge [runs]

#include "pipeline/transcript_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    constexpr int perTrack = 4000;
    constexpr double meeting = 3 * 3600.0;

    // Japanese-looking sentences from a small stock of characters; about one in
    // six of the user's lines repeats a nearby line of the other side (an echo).
    const QString stock = QStringLiteral("今日はの会議資料を確認してください。来週までに見積もりと予定表を送りますね、はいそうです");
    QRandomGenerator rng(42);
    const auto sentence = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += stock.at(rng.bounded(stock.size()));
        return s;
    };
    TranscriptSegments theirs, mine;
    for (int i = 0; i < perTrack; ++i)
        theirs.append({meeting * i / perTrack + rng.bounded(1.0), sentence(8 + rng.bounded(40))});
    for (int i = 0; i < perTrack; ++i) {
        const double at = meeting * i / perTrack + rng.bounded(2.0);
        if (i % 6 == 0)
            mine.append({at + 0.8, theirs[i].text});
        else
            mine.append({at, sentence(4 + rng.bounded(30))});
    }

    std::vector<double> times;
    qsizetype bytes = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const QString text = transcript::dialogue(mine, theirs, QStringLiteral("田中"));
        times.push_back(t.nsecsElapsed() / 1e6);
        bytes = text.toUtf8().size();
    }
    std::sort(times.begin(), times.end());
    std::printf("segments: %d + %d over %.0f h, transcript %lld bytes, runs: %d\n", perTrack, perTrack, meeting / 3600,
                static_cast<long long>(bytes), runs);
    std::printf("median: %.2f ms  (min %.2f, max %.2f; target: under 50 ms)\n", times[times.size() / 2], times.front(),
                times.back());
    return 0;
}
