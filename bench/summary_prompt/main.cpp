// Time to build the summary prompt (slides block + prompt) for a three-hour
// two-speaker transcript with 200 slides. Prints the median and the spread.
#include "pipeline/summary_templates.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace harklog;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // One turn every 4 seconds for 3 hours, alternating speakers.
    QString transcript;
    const QString sentence = QStringLiteral("来週の打ち合わせまでに見積もりを出して、先方の担当者に確認してもらう予定です。");
    // One turn every 4 seconds for 10,800 seconds gives 2,700 turns; s/4 even is 自分, odd is 相手.
    for (int s = 0; s < 3 * 3600; s += 4) {
        // Minutes are not wrapped into hours, so s = 7200 prints as [120:00].
        transcript += QStringLiteral("[%1:%2] ").arg(s / 60, 2, 10, QChar(u'0')).arg(s % 60, 2, 10, QChar(u'0'));
        transcript += (s / 4) % 2 ? QStringLiteral("相手：") : QStringLiteral("自分：");
        transcript += sentence + u'\n';
    }
    QList<Slide> slides;
    for (int i = 0; i < 200; ++i) {
        QString text;
        for (int line = 0; line < 12; ++line)
            text += QStringLiteral("第%1四半期 売上 %2 百万円 前年比 👍 %3%\n").arg(line + 1).arg(i * 7 + line).arg(100 + line);
        slides.append({QStringLiteral("slide-%1.png").arg(i), i * 54, text});
    }

    const int runs = 101;
    std::vector<double> ms;
    // The summed prompt sizes are used by the exit code, so the timed work is not dropped.
    qsizetype sink = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // The slides section is rebuilt inside the timed region, so each run measures it too.
        const QString context = QStringLiteral("\n\n会議名：定例\n参加者：山田 <yamada@example.com>\n") + slidesPromptSection(slides);
        const QString prompt = buildSummaryPrompt(QStringLiteral("議事録"), transcript, context);
        sink += prompt.size();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("summary_prompt: transcript %lld characters (%d turns), 200 slides, %d runs\n",
                static_cast<long long>(transcript.size()), 3 * 3600 / 4, runs);
    // With 101 sorted runs, index 50 is the exact median and index 90 the 90th percentile.
    std::printf("median %.3f ms, min %.3f ms, p90 %.3f ms, max %.3f ms (target < 20 ms)\n", ms[runs / 2], ms.front(),
                ms[runs * 9 / 10], ms.back());
    return sink > 0 ? 0 : 1;
}
