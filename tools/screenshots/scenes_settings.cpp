// Scenes of the settings window (each tab) and of the sheets: the Slack and
// automation confirmations, the ask sheet with a history, the first-run setup.
#include "scenes.h"

#include "ui/settings/rule_editor_model.h"
#include "ui/settings/settings_view.h"
#include "ui/sheets/ask_model.h"
#include "ui/sheets/ask_sheet.h"
#include "ui/sheets/confirm_model.h"
#include "ui/sheets/confirm_sheets.h"
#include "ui/sheets/setup_model.h"
#include "ui/sheets/setup_sheet.h"

#include "pipeline/whisper_model.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/automation_store.h"

#include <QTabWidget>

namespace harklog::screenshots {

namespace {

// A single static downloader, built with a loopback URL on port 9, is shared by every settings and
// setup scene.
WhisperModelDownloader &idleDownloader()
{
    static WhisperModelDownloader downloader(QUrl(QStringLiteral("https://127.0.0.1:9/none")));
    return downloader;
}

// Overwrites the preferences with fixed values on every call, so each scene starts from the same
// channel, database, addresses, two rules and three-entry history.
void storeFixtureSettings()
{
    Preferences &p = Preferences::instance();
    p.setValue(prefs::slackChannel, QStringLiteral("C0123ABCD"));
    p.setValue(prefs::notionDatabase, QStringLiteral("0123456789abcdef0123456789abcdef"));
    p.setValue(prefs::calendarOwnAddresses, QStringLiteral("tanaka@example.co.jp, tanaka.h@gmail.com"));
    AutomationRule sales = AutomationRule::make();
    sales.name = QStringLiteral("営業の定例");
    sales.folder = QStringLiteral("営業");
    sales.domain = QStringLiteral("example.co.jp");
    sales.toSlackWebhook = true;
    sales.webhookURL = QStringLiteral("https://hooks.zapier.com/hooks/catch/1/abc");
    AutomationRule paused = AutomationRule::make();
    paused.name = QStringLiteral("採用面接（止めたまま）");
    paused.enabled = false;
    paused.toNotion = true;
    // The second rule is stored disabled, so both states appear in the rule list.
    automation::save({sales, paused});
    QList<AskEntry> history;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &q : {QStringLiteral("先月の展示会の話で決まったことは？"), QStringLiteral("田中さんに頼まれていることは？"),
                             QStringLiteral("見積の話をしたのはいつ？")})
        history.append({q, QStringLiteral("## 決まったこと\n- 来月の展示会に出る\n- 見積は **金曜** までに出す"), now});
    // encodeHistory's result is dereferenced directly. The three entries share one answer and one
    // timestamp.
    p.setValue(prefs::askHistory, *AskModel::encodeHistory(history));
}

QWidget *settingsAt(int tab, bool whisperBuiltIn = true)
{
    // The settings are stored before the window is created, so the window shows them when it
    // opens.
    storeFixtureSettings();
    SettingsWindow *w = SettingsWindow::create(idleDownloader(), whisperBuiltIn);
    // On the automation tab, the first stored rule is selected so its editor is filled in.
    if (tab == 3)
        w->models().rules->selectRow(0);
    w->tabs()->setCurrentIndex(tab);
    return w;
}

AutomationRule rule(const QString &name, bool slack, const QString &webhook, bool notion)
{
    // Starts from make() and sets only the name and the delivery targets the confirmation needs.
    AutomationRule r = AutomationRule::make();
    r.name = name;
    r.toSlackWebhook = slack;
    r.webhookURL = webhook;
    r.toNotion = notion;
    return r;
}

} // namespace

void addSettingsScenes(SceneList &list)
{
    const char *tabs[] = {"settings-general", "settings-slack-claude", "settings-notion", "settings-automation"};
    // The names map to tab indexes 0 to 3, in the order of the four-entry array.
    for (int i = 0; i < 4; ++i)
        list.add({QString::fromLatin1(tabs[i]), QSize(680, 560), [i] { return settingsAt(i); }, 400});
    // The general tab again, this time with whisperBuiltIn off.
    list.add({QStringLiteral("settings-general-no-whisper"), QSize(680, 560), [] { return settingsAt(0, false); }, 400});

    list.add({QStringLiteral("sheet-slack-confirm"), QSize(660, 520), [] {
                  storeFixtureSettings();
                  auto *model = new SlackConfirmModel(
                      QStringLiteral("*2025年6月2日 週次定例*\n_HARKLOG の要約です_\n\n*決まったこと*\n• 来月の展示会に出る\n"
                                     "• 見積は *金曜* までに出す"),
                      {});
                  return static_cast<QWidget *>(new SlackConfirmSheet(model));
              },
              400});
    list.add({QStringLiteral("sheet-automation-confirm"), QSize(560, 300), [] {
                  Recording rec;
                  rec.title = QStringLiteral("週次定例（営業部）");
                  // One rule sends to a webhook and the other uses the second target only, so the
                  // sheet lists two different deliveries.
                  const QList<AutomationRule> rules{
                      rule(QStringLiteral("営業の定例"), true, QStringLiteral("https://hooks.zapier.com/x"), false),
                      rule(QStringLiteral("議事録を Notion へ"), false, QString(), true)};
                  return static_cast<QWidget *>(
                      new AutomationConfirmSheet(new AutomationConfirmModel(rules, rec, QString(), {})));
              }});
    list.add({QStringLiteral("sheet-ask"), QSize(680, 560), [] {
                  storeFixtureSettings();
                  auto *model = new AskModel;
                  // storeFixtureSettings has just written three entries, so first() has an entry
                  // to choose.
                  model->choose(AskModel::history().first());
                  return static_cast<QWidget *>(new AskSheet(model));
              },
              300});
    list.add({QStringLiteral("sheet-ask-long-question"), QSize(680, 560), [] {
                  storeFixtureSettings();
                  QList<AskEntry> history = AskModel::history();
                  // A 400-character question with no spaces is put first and stored, and then that
                  // entry is chosen.
                  history.prepend({QString(400, QChar(u'長')), QStringLiteral("## 答え\n- 一行に収まります"),
                                   QDateTime::currentDateTimeUtc()});
                  Preferences::instance().setValue(prefs::askHistory, *AskModel::encodeHistory(history));
                  auto *model = new AskModel;
                  model->choose(history.first());
                  return static_cast<QWidget *>(new AskSheet(model));
              },
              300});
    // The two setup scenes differ only in whisperBuiltIn, which also selects the scene name.
    for (const bool whisperBuiltIn : {true, false}) {
        list.add({whisperBuiltIn ? QStringLiteral("sheet-setup") : QStringLiteral("sheet-setup-no-whisper"),
                  QSize(600, 640),
                  [whisperBuiltIn] {
                      SetupModel::Probes probes;
                      // The microphone and screen probes report ready while the calendar probe
                      // does not, so the sheet shows both states. The command path is fixed
                      // instead of searched for.
                      probes.microphoneReady = [] { return true; };
                      probes.calendarReady = [] { return false; };
                      probes.screenReady = [] { return true; };
                      probes.claudePath = QStringLiteral("/home/user/.local/bin/claude");
                      return static_cast<QWidget *>(
                          new SetupSheet(new SetupModel([] {}, idleDownloader(), whisperBuiltIn, nullptr, probes)));
                  },
                  400});
    }
}

} // namespace harklog::screenshots
