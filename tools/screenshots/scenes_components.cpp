// Scenes of the shared components, from fixtures.
#include "scenes.h"

#include "ui/components/button_styles.h"
#include "ui/components/chip.h"
#include "ui/components/empty_card.h"
#include "ui/components/flow_layout.h"
#include "ui/components/level_meter.h"
#include "ui/components/player.h"
#include "ui/components/player_bar.h"
#include "ui/components/tab_strip.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace harklog::screenshots {

namespace {

// Plays nothing: a recording of 47 minutes, paused at 12:34.
class StillAudio : public playback::AudioPlayer {
public:
    double duration() const override { return 47 * 60 + 5; }
    double position() const override { return m_position; }
    void setPosition(double s) override { m_position = s; }
    void setRate(float) override {}
    bool play() override { return true; }
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }

private:
    double m_position = 0;
};

QWidget *column(const QList<QWidget *> &children, int spacing = 16)
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    layout->addStretch(1);
    return host;
}

} // namespace

void addComponentScenes(SceneList &list)
{
    list.add({QStringLiteral("components-player-bar"), {760, 60}, [] {
                  auto *host = new QWidget;
                  auto *player = new Player([](const QString &) { return std::make_unique<StillAudio>(); }, host);
                  player->load(QStringLiteral("audio.m4a"));
                  player->seek(12 * 60 + 34, false);
                  player->setRate(1.5f);
                  auto *layout = new QVBoxLayout(host);
                  layout->setContentsMargins(0, 0, 0, 0);
                  layout->addWidget(new PlayerBar(player, host));
                  return host;
              }});

    list.add({QStringLiteral("components-chips"), {360, 120}, [] {
                  auto *tags = new QWidget;
                  auto *flow = new FlowLayout(tags, 6);
                  flow->addWidget(new Chip(QStringLiteral("営業"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("定例会議"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("採用")));
                  flow->addWidget(new Chip(QStringLiteral("四半期の振り返り"), QString(), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("予算"), QStringLiteral("folder")));
                  flow->addWidget(new Chip(QStringLiteral("Project Falcon"), QStringLiteral("tag"), [] {}));
                  flow->addWidget(new Chip(QStringLiteral("1on1")));
                  return column({tags});
              }});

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
                  RecordButtonStyle::apply(small, false);
                  auto *large = new QPushButton(QStringLiteral("録音を止める"));
                  RecordButtonStyle::apply(large, true);
                  auto *ink = new QPushButton(QStringLiteral("要約する"));
                  InkButtonStyle::apply(ink);
                  auto *inkOff = new QPushButton(QStringLiteral("要約する"));
                  InkButtonStyle::apply(inkOff);
                  inkOff->setEnabled(false);
                  for (QWidget *w : {static_cast<QWidget *>(small), static_cast<QWidget *>(large),
                                     static_cast<QWidget *>(ink), static_cast<QWidget *>(inkOff)})
                      row->addWidget(w, 0, Qt::AlignVCenter);
                  row->addStretch(1);
                  return host;
              }});

    list.add({QStringLiteral("components-empty-card"), {560, 320}, [] {
                  auto *action = new QPushButton(QStringLiteral("文字起こしする"));
                  InkButtonStyle::apply(action);
                  auto *card = new EmptyCard(QStringLiteral("waveform"), QStringLiteral("まだ文字起こしがありません"),
                                             QStringLiteral("録音から文字を起こすと、ここに話した内容が時間つきで並びます。"),
                                             action);
                  return column({card});
              }});
}

} // namespace harklog::screenshots
