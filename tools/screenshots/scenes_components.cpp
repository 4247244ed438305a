// Scenes of the shared components, from fixtures.
#include "scenes.h"

#include "ui/components/button_styles.h"
#include "ui/components/chip.h"
#include "ui/components/empty_card.h"
#include "ui/components/flow_layout.h"
#include "ui/components/level_meter.h"
#include "ui/components/markdown_text.h"
#include "ui/components/player.h"
#include "ui/components/player_bar.h"
#include "ui/components/tab_strip.h"
#include "ui/components/transcript_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace harklog::screenshots {

namespace {

// Plays nothing: a recording of 47 minutes, paused at 12:34.
class StillAudio : public playback::AudioPlayer {
public:
    // The length is 47 × 60 + 5 = 2825 seconds, so the bar reads 47:05 even though no media is
    // ever opened.
    double duration() const override { return 47 * 60 + 5; }
    double position() const override { return m_position; }
    // The position is kept in a plain field, so a seek on the player is reflected when position()
    // is read back. For example, the scene's seek to 754 s reads back as 12:34.
    void setPosition(double s) override { m_position = s; }
    // The rate and the transport calls are discarded. play() still reports success, while
    // isPlaying() stays false, so the bar is always drawn in its paused state.
    void setRate(float) override {}
    bool play() override { return true; }
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }

private:
    double m_position = 0;
};

// A three-hour two-track meeting: 5,000 turns, then a few hand-edited lines.
QString meetingTranscript()
{
    // These five utterances are cycled by i % 5, so the same text comes back every fifth turn.
    const QStringList said{
        QStringLiteral("では始めましょう。今日は来期の予算と採用の進め方について話します。"),
        QStringLiteral("はい、お願いします。資料は先ほど共有したものを見ていただければと思います。"),
        QStringLiteral("採用は二名の予定でしたが、一名は四月入社で決まりました。もう一名は面接を続けています。"),
        QStringLiteral("了解です。"),
        QStringLiteral("予算の件ですが、広告費を一割ほど減らして、その分をイベントに回す案はどうでしょうか。前回の展示会では問い合わせが三倍になりました。"),
    };
    QString text;
    // The turn number i sets the time, the speaker and the text of each line, so the output is the
    // same on every run.
    for (int i = 0; i < 5000; ++i) {
        // Turns are 2 s apart, starting at 3 s. For example, i = 0 gives [00:03], and i = 4999
        // gives 10001 s, which is 166 min 41 s, written [166:41]. The minutes field is only a
        // minimum width of 2, so it grows to three digits.
        const int sec = i * 2 + 3;
        // Even turns take the first speaker name and odd turns the second. The separator after the
        // name is a full-width colon.
        text += QStringLiteral("[%1:%2] %3：%4\n")
                    .arg(sec / 60, 2, 10, QLatin1Char('0'))
                    .arg(sec % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 2 ? QStringLiteral("田中") : QStringLiteral("自分"))
                    .arg(said[i % said.size()]);
    }
    return text;
}

// Wraps widgets in a vertical column with 20 px margins. With fill, each child gets stretch 1, so
// they share all the height. Without it, a trailing stretch keeps the children at their natural
// height at the top.
QWidget *column(const QList<QWidget *> &children, int spacing = 16, bool fill = false)
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child, fill ? 1 : 0);
    if (!fill)
        layout->addStretch(1);
    return host;
}

} // namespace

void addComponentScenes(SceneList &list)
{
    // Each entry gives a name, a pixel size and a factory that builds a fresh widget tree. The
    // optional fourth value is the settle time in milliseconds.
    list.add({QStringLiteral("components-player-bar"), {760, 60}, [] {
                  auto *host = new QWidget;
                  // The factory ignores the path it is given and returns a StillAudio, so load()
                  // needs no file on disk.
                  auto *player = new Player([](const QString &) { return std::make_unique<StillAudio>(); }, host);
                  player->load(QStringLiteral("audio.m4a"));
                  // 12 × 60 + 34 = 754 s. StillAudio stores this and returns it from position().
                  player->seek(12 * 60 + 34, false);
                  // StillAudio::setRate discards the value. Only the Player side ever receives
                  // 1.5.
                  player->setRate(1.5f);
                  auto *layout = new QVBoxLayout(host);
                  // Zero margins let the bar take the whole 760 × 60 scene.
                  layout->setContentsMargins(0, 0, 0, 0);
                  layout->addWidget(new PlayerBar(player, host));
                  return host;
              }});

    list.add({QStringLiteral("components-chips"), {360, 120}, [] {
                  auto *tags = new QWidget;
                  // The chips flow left to right and wrap onto new rows within the 360 px scene
                  // width, less the column's 40 px of margins.
                  auto *flow = new FlowLayout(tags, 6);
                  // The chips mix the constructor forms: label only, label with an icon name,
                  // label with an icon name and a callback, and an empty icon name with a
                  // callback. The empty lambdas give the callback form without doing anything.
                  flow->addWidget(new Chip(QStringLiteral("営業"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("定例会議"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("採用")));
                  flow->addWidget(new Chip(QStringLiteral("四半期の振り返り"), QString(), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("予算"), QStringLiteral("folder")));
                  flow->addWidget(new Chip(QStringLiteral("Project Falcon"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("1on1")));
                  return column({tags});
              }});

    // The three levels cover the low end (0.0), the middle (0.5) and the high end (1.0), stacked
    // 10 px apart.
    list.add({QStringLiteral("components-level-meter"), {260, 110}, [] {
                  auto *half = new LevelMeter;
                  half->setLevel(0.5f);
                  auto *full = new LevelMeter;
                  full->setLevel(1.0f);
                  auto *quiet = new LevelMeter;
                  quiet->setLevel(0.0f);
                  return column({half, full, quiet}, 10);
              }});

    list.add({QStringLiteral("components-tab-strip"), {520, 60}, [] {
                  auto *strip = new TabStrip;
                  // Each item pairs an integer id with a label. setCurrent(1) marks the second of
                  // the four.
                  strip->setItems({{0, QStringLiteral("要約")},
                                   {1, QStringLiteral("文字起こし")},
                                   {2, QStringLiteral("メモ")},
                                   {3, QStringLiteral("資料")}});
                  strip->setCurrent(1);
                  return column({strip});
              }});

    list.add({QStringLiteral("components-buttons"), {520, 110}, [] {
                  auto *host = new QWidget;
                  auto *row = new QHBoxLayout(host);
                  row->setContentsMargins(20, 20, 20, 20);
                  row->setSpacing(12);
                  auto *small = new QPushButton(QStringLiteral("録音"));
                  // The same style is applied with its flag off here and on for the next button,
                  // so both variants sit side by side.
                  RecordButtonStyle::apply(small, false);
                  auto *large = new QPushButton(QStringLiteral("録音を止める"));
                  RecordButtonStyle::apply(large, true);
                  auto *ink = new QPushButton(QStringLiteral("要約する"));
                  InkButtonStyle::apply(ink);
                  auto *inkOff = new QPushButton(QStringLiteral("要約する"));
                  InkButtonStyle::apply(inkOff);
                  // An enabled and a disabled button with the same style are shown together, so
                  // their states can be compared.
                  inkOff->setEnabled(false);
                  // A braced list needs one element type, so every pointer is cast to QWidget *.
                  for (QWidget *w : {static_cast<QWidget *>(small), static_cast<QWidget *>(large),
                                     static_cast<QWidget *>(ink), static_cast<QWidget *>(inkOff)})
                      row->addWidget(w, 0, Qt::AlignVCenter);
                  row->addStretch(1);
                  return host;
              }});

    list.add({QStringLiteral("components-transcript-speakers"), {720, 560}, [] {
                  auto *view = new TranscriptView;
                  // This loads all 5000 generated turns. The 200 ms settle time follows the
                  // factory.
                  view->setText(meetingTranscript());
                  return column({view}, 16, true);
              },
              200});

    // A selection across turns marks the turns' texts only, never a name or a time.
    list.add({QStringLiteral("components-transcript-selection"), {720, 420}, [] {
                  auto *view = new TranscriptView;
                  view->setText(meetingTranscript());
                  // Selects across the fixture's turns using the four coordinates that
                  // TranscriptView::select takes.
                  view->select(1, 10, 4, 20);
                  return column({view}, 16, true);
              }});

    // Lines without a break opportunity wrap at the view's edge.
    list.add({QStringLiteral("components-unbroken-lines"), {560, 560}, [] {
                  auto *summary = new MarkdownText;
                  // A link-like token of 200 'a' characters and a run of 120 identical CJK
                  // characters give two lines with no space to break at.
                  summary->setText(QStringLiteral("## 参考\n- https://example.com/") + QString(200, u'a') +
                                   QStringLiteral("\n") + QString(120, u'長'));
                  auto *transcript = new TranscriptView;
                  // The first line has a time, a speaker and 150 'x' characters. The second has a
                  // time but no speaker, followed by 90 kana.
                  transcript->setText(QStringLiteral("[00:01] 自分：") + QString(150, u'x') + QStringLiteral("\n[00:05] ") +
                                      QString(90, u'あ'));
                  return column({summary, transcript}, 16, true);
              }});

    list.add({QStringLiteral("components-transcript-paragraphs"), {720, 460}, [] {
                  auto *view = new TranscriptView;
                  // The lines cover several cases: a name containing a space, a time past 60
                  // minutes, an oversized minute field, a line with no time, and raw HTML tags.
                  view->setText(QStringLiteral(
                      "[00:00] 本日の定例では、先週のリリース後に届いた問い合わせの内容を振り返り、次の対応を決めます。"
                      "問い合わせは全部で四十二件あり、そのうち半分は設定画面の分かりにくさに関するものでした。\n"
                      "[01:15] Tanaka Taro: 名前に空白があると話し手ではなく段落として読まれます。\n"
                      "[75:00] 七十五分の時点の発言です。\n"
                      "[99999999999999999999:00] 手で書き換えた大きすぎる時刻。\n"
                      "時刻のない行です。一文目。二文目。三文目。四文目。\n"
                      "<b>太字ではありません</b>。<img src=x>も文字のままです。"));
                  return column({view}, 16, true);
              }});

    list.add({QStringLiteral("components-markdown"), {720, 900}, [] {
                  auto *view = new MarkdownText;
                  // The text covers every heading level, nested and differently marked list items,
                  // task boxes, numbered lists with '.' and ')', a rule, a quote, raw tags, an
                  // image, links, and a paragraph that starts with a number.
                  view->setText(QStringLiteral(
                      "# 定例会議の要約\n"
                      "2024年4月の**予算**と*採用*について話しました。`budget.xlsx` を参照。\n"
                      "\n"
                      "## 決まったこと\n"
                      "- 広告費を一割減らし、イベントに回す\n"
                      "- 採用は **一名** 決定（四月入社）\n"
                      "  - 二人目は面接を継続\n"
                      "    - 最終面接は来週\n"
                      "・展示会の出展は前向きに検討\n"
                      "* ~~見送り~~ になった案もあります\n"
                      "\n"
                      "### やること\n"
                      "- [ ] 予算案を金曜までに作る（田中）\n"
                      "- [x] 資料を共有する\n"
                      "1. 見積もりを取る\n"
                      "2) 比較表を作る\n"
                      "12. 役員に説明する — 長い項目は折り返しても、番号の下ではなく文の頭にそろいます。\n"
                      "---\n"
                      "#### 見出しにならない行\n"
                      "> 引用は行のまま表示されます\n"
                      "<script>alert(1)</script> と <b>タグ</b> は文字のまま。\n"
                      "![図](https://example.com/chart.png) 画像は読み込まれず代わりの文字だけ。\n"
                      "[議事録のページ](https://example.com/minutes) と [開けないリンク](file:///etc/passwd)\n"
                      "3.14 は数字の段落です。\n"));
                  return column({view}, 16, true);
              }});

    list.add({QStringLiteral("components-empty-card"), {560, 320}, [] {
                  auto *action = new QPushButton(QStringLiteral("文字起こしする"));
                  InkButtonStyle::apply(action);
                  // The arguments are an icon name, a title, a body text and the action button
                  // placed on the card.
                  auto *card = new EmptyCard(QStringLiteral("waveform"), QStringLiteral("まだ文字起こしがありません"),
                                             QStringLiteral("録音から文字を起こすと、ここに話した内容が時間つきで並びます。"),
                                             action);
                  return column({card});
              }});
}

} // namespace harklog::screenshots
