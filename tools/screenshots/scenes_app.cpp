// Scenes of the main window: the real application object on a fixture library
// in a private data folder, started with "-snapshot" (no setup sheet, no
// calendar), and the MCP sheet.
#include "scenes.h"

#include "library/library.h"
#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"
#include "ui/app/sound_settings.h"
#include "ui/library/sidebar_view.h"
#include "ui/sheets/connect_sheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace harklog::screenshots {

namespace {

QTemporaryDir &sandbox()
{
    // Created on the first call and kept until the program exits, so every app scene, the XDG
    // folders and the generated tone file share one private folder.
    static QTemporaryDir dir;
    return dir;
}

// A file that cannot be opened is skipped without notice; Truncate makes a scene that runs again
// (once per appearance) overwrite rather than append.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Removes the whole recordings root and makes it again empty, so a scene never sees recordings
// left behind by the scene before it.
void clearLibrary()
{
    QDir(Library::recordingsRoot()).removeRecursively();
    QDir().mkpath(Library::recordingsRoot());
}

// A week of meetings and a few older ones.
void fillLibrary()
{
    // Starting from an empty root lets the light and the dark run of a scene see the same nine
    // recordings.
    clearLibrary();
    // A null group or memo means none; twoTracks adds a mic and a system track; seconds is the
    // duration.
    struct Item {
        const char *title;
        int daysAgo;
        int hour;
        int minute;
        double seconds;
        const char *group;
        bool twoTracks;
        const char *memo;
    };
    // Dates run from today back to 400 days; one entry has an empty title and two have a single
    // track.
    const Item items[] = {
        {"週次定例（開発）", 0, 10, 0, 3120, "開発", true, "リリース日は金曜で確定"},
        {"A社 見積もりの打ち合わせ", 0, 14, 30, 2710, "営業", true, nullptr},
        {"1on1 佐藤さん", 1, 17, 5, 1805, nullptr, true, nullptr},
        {"採用面接（バックエンド）", 1, 11, 0, 3300, "採用", true, nullptr},
        {"インタビュー音声.m4a", 3, 9, 15, 1460, nullptr, false, nullptr},
        {"デザインレビュー", 5, 15, 0, 2400, "開発", true, nullptr},
        {"四半期の振り返り", 20, 13, 0, 5400, nullptr, true, nullptr},
        {"", 45, 16, 40, 600, nullptr, false, nullptr},
        {"年末の全体会議", 400, 10, 0, 4200, nullptr, true, nullptr},
    };
    const QDateTime now = QDateTime::currentDateTime();
    for (const Item &item : items) {
        Recording r;
        // The day is today's date minus daysAgo at a fixed time; for example, daysAgo 1 with 17:05
        // gives yesterday at 17:05, and the id is made from that date.
        r.date = QDateTime(now.date().addDays(-item.daysAgo), QTime(item.hour, item.minute));
        r.id = Library::makeId(r.date);
        r.title = QString::fromUtf8(item.title);
        r.duration = item.seconds;
        r.audioName = QStringLiteral("audio.m4a");
        if (item.twoTracks)
            r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
        if (item.group)
            r.group = QString::fromUtf8(item.group);
        // The folder must exist before the info is written; the result of writeInfo is ignored.
        QDir().mkpath(r.folder());
        (void)Library::writeInfo(r);
        if (item.memo)
            writeFile(r.filePath(QStringLiteral("memo.txt")), item.memo);
        // Each recording gets a one-line transcript; recordings with a group say "見積もり", so the
        // "見積" search also hits them through their transcript.
        writeFile(r.filePath(QStringLiteral("transcript.txt")),
                  QByteArray("[00:00:05] 自分：今日は") + (item.group ? "見積もり" : "予定") + "の件から始めます\n");
    }
}

// The program's window; the application object goes with it.
QWidget *program(const std::function<void(Application &)> &prepare = {})
{
    auto *app = new Application({QStringLiteral("harklog"), QStringLiteral("-snapshot")});
    MainWindow &window = app->window();
    // Deleting the returned window, as main's unique_ptr does, also schedules the application for
    // deletion.
    QObject::connect(&window, &QObject::destroyed, app, &QObject::deleteLater);
    // The window is shown before prepare runs, so changes to selection, notices or search are made
    // on a live window.
    app->show();
    if (prepare)
        prepare(*app);
    return &window;
}

} // namespace

void addAppScenes(SceneList &list)
{
    // Everything the program writes stays in a private folder.
    const QString root = sandbox().path();
    // Each variable points at a subfolder named after it, such as "<root>/XDG_DATA_HOME"; this
    // runs when the scenes are added, before any scene builds its widget.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(root + u'/' + QString::fromLatin1(name)));
    const QSize windowSize(1180, 780);

    list.add({QStringLiteral("app-welcome"), windowSize, [] {
                  clearLibrary();
                  return program();
              }});
    list.add({QStringLiteral("app-list"), windowSize, [] {
                  fillLibrary();
                  return program([](Application &app) {
                      // Selects the second item in library order, which needs at least two
                      // recordings; fillLibrary supplies nine.
                      app.controller().setSelection(app.library().items().at(1).id);
                  });
              }});
    // Banners above the list and the page: nothing under them.
    list.add({QStringLiteral("app-banners"), windowSize, [] {
                  fillLibrary();
                  return program([](Application &app) {
                      app.controller().setSelection(app.library().items().at(1).id);
                      app.controller().recorder().setSystemSilent(true);
                      app.controller().setNotice(QStringLiteral("前回、終了しなかった録音を取り込みました"));
                      app.library().setMessage(QStringLiteral("「議事録.txt」を取り込めませんでした：音声ではありません"));
                  });
              }});
    list.add({QStringLiteral("app-search"), windowSize, [] {
                  fillLibrary();
                  return program([](Application &app) {
                      app.window().sidebar().searchField()->setText(QStringLiteral("見積"));
                  });
              }});
    list.add({QStringLiteral("app-no-results"), windowSize, [] {
                  fillLibrary();
                  return program([](Application &app) {
                      app.window().sidebar().searchField()->setText(QStringLiteral("存在しない言葉"));
                  });
              }});
    list.add({QStringLiteral("app-recording"), windowSize,
              [] {
                  fillLibrary();
                  return program([](Application &app) {
                      // A tone on the computer's output while the recorder runs.
                      const QString tone = sandbox().path() + QStringLiteral("/tone.wav");
                      // The tone (4 s, 440 Hz, stereo at 48 kHz) is made with sox only once and
                      // reused by later runs.
                      if (!QFile::exists(tone))
                          QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "48000", "-c", "2", tone, "synth",
                                                                    "4", "sine", "440", "vol", "0.5"});
                      // Played in the background on the default output and on the sink named
                      // micsink, so the scene does not wait for playback to end.
                      QProcess::startDetached(QStringLiteral("paplay"), {tone});
                      QProcess::startDetached(QStringLiteral("paplay"), {"-d", "micsink", tone});
                      // The 2600 ms settle time given below lets the recorder run with this tone
                      // before the picture is taken.
                      app.controller().startRecording();
                      app.controller().recorder().setMemo(QStringLiteral("・見積もりは来週までに再提出\n・担当：佐藤"));
                  });
              },
              2600});
    // No sound settings program on this desktop: the box says where to look.
    list.add({QStringLiteral("box-sound-settings-missing"), {520, 150}, [] {
                  const QByteArray path = qgetenv("PATH");
                  // With PATH empty, no sound settings program is found, so the box that says
                  // where to look is shown; PATH is restored right after.
                  qputenv("PATH", QByteArray());
                  openSoundSettingsFrom(nullptr);
                  qputenv("PATH", path);
                  // The scene's widget is whichever modal widget is active once
                  // openSoundSettingsFrom returns.
                  return QApplication::activeModalWidget();
              }});
    list.add({QStringLiteral("sheet-connect"), {620, 700}, [] {
                  // The sheet has no parent, so main's unique_ptr owns it.
                  return new ConnectSheet(nullptr, QStringLiteral("/usr/local/bin/quorvix-mcp"));
              }});
}

} // namespace harklog::screenshots
