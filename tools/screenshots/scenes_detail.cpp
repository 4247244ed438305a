// Scenes of the recording page, on a fixture recording in the tool's own
// data folder: a long Japanese title, four tags, attendees, a folder, a
// memo, a transcript, a summary and slides.
#include "scenes.h"

#include "ui/app/application.h"
#include "ui/app/main_window.h"
#include "ui/app/root_controller.h"
#include "ui/detail/detail_model.h"
#include "ui/detail/detail_toolbar.h"
#include "ui/detail/detail_view.h"
#include "ui/detail/page_flows.h"
#include "ui/detail/flow_registry.h"

#include "common/fileio.h"
#include "library/library.h"
#include "library/slides_file.h"
#include "library/summary_names.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QPainter>
#include <QProcess>
#include <QVBoxLayout>

namespace harklog::screenshots {

namespace {

// This one id names both the folder that writeFixture fills and the recording that each PageHost
// opens.
const QString fixtureId = QStringLiteral("2025-06-02_103005");

// Draws a 1280 × 720 slide with a 120 px colored band holding the heading. The colors alternate
// with index parity. The bullets start at y = 200 and step 80 px, so three lines sit at 200, 280
// and 360.
QImage slidePicture(int index, const QString &heading, const QStringList &lines)
{
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(QColor(index % 2 ? 0xf4f1ea : 0xeaf0f6));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 1280, 120), QColor(index % 2 ? 0x8a5a2b : 0x2b5a8a));
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 44, QFont::Bold));
    p.drawText(QRect(60, 0, 1160, 120), Qt::AlignVCenter, heading);
    p.setPen(QColor(0x222222));
    p.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 34));
    int y = 200;
    for (const QString &line : lines) {
        p.drawText(QPoint(90, y), QStringLiteral("・") + line);
        y += 80;
    }
    return picture;
}

void writeFixture()
{
    // The flag makes the fixture get written once per process. Later pages and program pages reuse
    // the files already on disk. The flag is set before any write, so a write that fails is not
    // tried again.
    static bool written = false;
    if (written)
        return;
    written = true;

    Recording r;
    r.id = fixtureId;
    r.title = QStringLiteral("第3四半期の販売計画と新製品の発売時期についての打ち合わせ（営業部・開発部合同）");
    r.date = QDateTime(QDate(2025, 6, 2), QTime(10, 30, 5));
    r.duration = 47 * 60 + 5;
    r.audioName = QStringLiteral("audio.flac");
    r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
    r.attendees = QStringList{QStringLiteral("山田 太郎 <taro@example.com>"), QStringLiteral("佐藤 花子 <hanako@example.com>"),
                              QStringLiteral("kenji@example.com")};
    r.tags = QStringList{QStringLiteral("営業"), QStringLiteral("新製品"), QStringLiteral("第3四半期"), QStringLiteral("予算")};
    r.group = QStringLiteral("営業部");
    // The folder must exist before the info file and the other files can be written into it.
    QDir().mkpath(r.folder());
    (void)Library::writeInfo(r);

    (void)fileio::writeTextAtomically(
        r.filePath(QStringLiteral("memo.txt")),
        QStringLiteral("発売日は9月第2週で仮決定。\n販売店向けの説明会は二回に分ける。\n見積もりは来週金曜までに山田さんから。"));
    QString transcript;
    const QStringList lines = {
        QStringLiteral("では、第3四半期の販売計画から始めます。"),
        QStringLiteral("発売時期は9月の第2週で考えています。"),
        QStringLiteral("販売店への説明会は二回に分けたほうが良さそうです。"),
        QStringLiteral("見積もりは来週の金曜日までにお送りします。"),
    };
    // Forty lines, 30 s apart, with minutes left unpadded. For example, i = 0 gives [0:00], i = 1
    // gives [0:30], and i = 39 gives [19:30]. The speakers alternate.
    for (int i = 0; i < 40; ++i)
        transcript += QStringLiteral("[%1:%2] %3: %4\n")
                          .arg(i / 2)
                          .arg(i % 2 * 30, 2, 10, QLatin1Char('0'))
                          .arg(i % 2 ? QStringLiteral("相手") : QStringLiteral("自分"), lines.at(i % lines.size()));
    (void)fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")), transcript);
    (void)fileio::writeTextAtomically(
        r.filePath(summaryFileName(QStringLiteral("録音メモ"))),
        QStringLiteral("## 決まったこと\n- 新製品の発売は9月第2週（仮）\n- 販売店向け説明会は二回に分けて開く\n\n"
                       "## やること\n- 見積もりを来週金曜までに送る（山田さん）\n- 説明会の会場を押さえる（佐藤さん）\n"));

    // The slides folder must exist before the pictures are saved into it.
    QDir().mkpath(r.filePath(QStringLiteral("slides")));
    const QList<std::pair<QString, QStringList>> pages = {
        {QStringLiteral("第3四半期 販売計画"), {QStringLiteral("目標 前年比 120%"), QStringLiteral("重点地域 関東・関西")}},
        {QStringLiteral("新製品の発売時期"), {QStringLiteral("9月第2週を予定"), QStringLiteral("先行予約は8月から")}},
        {QStringLiteral("販売店向け説明会"), {QStringLiteral("二回に分けて開催"), QStringLiteral("オンライン参加も可")}},
        {QStringLiteral("予算の内訳"), {QStringLiteral("広告 45%"), QStringLiteral("販促物 30%"), QStringLiteral("説明会 25%")}},
        {QStringLiteral("スケジュール"), {QStringLiteral("7月 見積もり"), QStringLiteral("8月 先行予約"), QStringLiteral("9月 発売")}},
    };
    QList<Slide> slides;
    for (int i = 0; i < pages.size(); ++i) {
        // The slides fall at 75, 487, 899, 1311 and 1723 s, all inside the 2825 s recording.
        const int second = 75 + i * 412;
        // The file name is a four-digit slide number followed by a five-digit second. For example,
        // i = 0 gives 0001_00075.jpg, and i = 4 gives 0005_01723.jpg.
        const QString name = QStringLiteral("%1_%2.jpg").arg(i + 1, 4, 10, QLatin1Char('0')).arg(second, 5, 10, QLatin1Char('0'));
        slidePicture(i, pages.at(i).first, pages.at(i).second).save(r.filePath(QStringLiteral("slides/") + name), "JPG", 85);
        // Each slide stores its file name, its second, and its text: the heading and its bullets
        // joined with newlines.
        slides.append({name, second, (QStringList{pages.at(i).first} + pages.at(i).second).join(u'\n')});
    }
    (void)slides::write(r.folder(), slides);

    // Silence compresses to almost nothing: the player bar gets a real length.
    QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                              QStringLiteral("-c"), QStringLiteral("1"), r.filePath(r.audioName),
                                              QStringLiteral("trim"), QStringLiteral("0"), QString::number(r.duration)});
}

// The page with the library and registry it needs, all freed with it; its
// commands in a tool bar above it, as the program's window shows them.
class PageHost : public QMainWindow {
public:
    // The fixture is written before the library is built. Each of the library, the registry and
    // the view needs the one before it, and setUp runs only once the page and its tool bar exist.
    explicit PageHost(const std::function<void(DetailView &)> &setUp)
    {
        writeFixture();
        m_library = new Library(this);
        m_registry = new FlowRegistry(*m_library, this);
        new PageFlows(*m_registry);
        m_view = new DetailView(*m_registry, *m_library, fixtureId, this);
        setCentralWidget(m_view);
        auto *bar = new QToolBar(this);
        bar->setMovable(false);
        auto *lead = new QWidget(bar);
        // This expanding spacer pushes the page's own command widget to the right end of the bar.
        lead->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(lead);
        // The returned action is kept so the destructor can remove the command widget before the
        // page.
        m_commands = bar->addWidget(m_view->toolbar());
        m_commands->setVisible(true);
        addToolBar(bar);
        if (setUp)
            setUp(*m_view);
    }
    ~PageHost() override
    {
        // The commands and the page first, while the page's model's registry still stands.
        delete m_commands;
        // m_library and m_registry are children of this window. Qt deletes them after this body,
        // once the page is already gone.
        delete m_view;
    }

private:
    Library *m_library;
    FlowRegistry *m_registry;
    DetailView *m_view;
    QAction *m_commands;
};

Scene page(const QString &name, std::function<void(DetailView &)> setUp, QSize size = {1100, 820})
{
    // setUp is copied into the factory, so each build makes a new PageHost that runs it again. The
    // default settle time is 250 ms.
    return {name, size, [setUp] { return new PageHost(setUp); }, 250};
}

// Shows the menu of the button named `buttonName` inside the picture: a
// grab only holds the window itself, not the menu's own popup.
void openMenuInPicture(DetailView &view, const QString &buttonName)
{
    // The QPointer turns the button lookup into a no-op if the page is gone by the time the timer
    // fires.
    QPointer<DetailView> page(&view);
    // The 150 ms delay lets the page lay out its tool buttons before the lookup. The timer is tied
    // to the view, so it is dropped if the view is destroyed first.
    QTimer::singleShot(150, &view, [page, buttonName] {
        auto *button = page ? page->window()->findChild<QToolButton *>(buttonName) : nullptr;
        // A missing button, or one without a menu, leaves the scene with no menu picture.
        if (!button || !button->menu())
            return;
        QMenu *menu = button->menu();
        emit menu->aboutToShow(); // fills it
        menu->ensurePolished();
        menu->adjustSize();
        QWidget *host = page->window();
        auto *picture = new QLabel(host);
        picture->setPixmap(menu->grab());
        picture->adjustSize();
        // Anchors the picture at the button's bottom-left corner, mapped into window coordinates.
        QPoint topLeft = host->mapFromGlobal(button->mapToGlobal(QPoint(0, button->height())));
        // This keeps the picture's right edge 8 px inside the window. For example, with a 1100 px
        // window and a 300 px picture, x is capped at 792.
        topLeft.setX(std::min(topLeft.x(), host->width() - picture->width() - 8));
        picture->move(topLeft);
        picture->show();
        picture->raise();
    });
}

Scene menuPage(const QString &name, int tab, const QString &buttonName)
{
    Scene scene = page(name, [tab, buttonName](DetailView &view) {
        view.model().setTab(tab);
        openMenuInPicture(view, buttonName);
    });
    // 700 ms covers the 150 ms timer plus the time to draw the added picture before the grab.
    scene.settleMs = 700;
    return scene;
}

// A recording of its own beside the fixture, shown in the real program's
// window with `prepare` run on its page.
QWidget *programPage(const QString &id, const std::function<void(Recording &)> &change,
                     const std::function<void(DetailView &)> &prepare)
{
    // The shared fixture is written first, so the library shows it next to this recording.
    writeFixture();
    Recording r;
    r.id = id;
    r.title = QStringLiteral("販売店向け説明会の準備");
    r.date = QDateTime(QDate(2025, 6, 3), QTime(14, 0));
    r.duration = 52 * 60;
    r.audioName = QStringLiteral("audio.m4a");
    r.tracks = QStringList{QStringLiteral("mic.caf"), QStringLiteral("system.caf")};
    r.group = QStringLiteral("営業部");
    // The folder exists before change runs, so change can write files such as a transcript into
    // it.
    QDir().mkpath(r.folder());
    // change runs before writeInfo, so whatever fields it sets are saved with the recording.
    change(r);
    (void)Library::writeInfo(r);
    auto *app = new Application({QStringLiteral("harklog"), QStringLiteral("-snapshot")});
    MainWindow &window = app->window();
    // The application is deleted once the window it owns is destroyed, so returning only the
    // window still frees both.
    QObject::connect(&window, &QObject::destroyed, app, &QObject::deleteLater);
    app->show();
    app->controller().setSelection(id);
    // If the detail area is not a DetailView, the cast gives null and prepare is skipped.
    if (auto *page = qobject_cast<DetailView *>(window.detailWidget()))
        prepare(*page);
    return &window;
}

} // namespace

void addDetailScenes(SceneList &list)
{
    // A tag far too long for its row and an error without a break, at the
    // narrowest window: the tag is cut, nothing else.
    list.add({QStringLiteral("program-page-long-tag-and-error"), {900, 700}, [] {
                  return programPage(
                      QStringLiteral("2025-06-03_140000"),
                      [](Recording &r) {
                          r.tags = QStringList{QStringLiteral("予算"),
                                               QStringLiteral("第3四半期の販売計画と新製品の発売時期と販売店向け説明会の日程と"
                                                              "予算の内訳と広告の出し方と販促物の準備と見積もりの提出期限"
                                                              "についての確認事項")};
                          (void)fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")),
                                                            QStringLiteral("[00:01] 自分：始めます\n"));
                      },
                      [](DetailView &page) {
                          // The 160 'x' characters become 40 groups of the same four characters.
                          // The length stays 160 and contains no spaces, so the error has nowhere
                          // to break.
                          page.model().setStatus(
                              QStringLiteral("まとめられませんでした：claude: request failed "
                                             "https://api.example.com/v1/messages?request_id=") +
                              QString(160, u'x').replace(QStringLiteral("xxxx"), QStringLiteral("a9F3")));
                      });
              },
              400});
    // Scrolled to the end of a long transcript: the commands are still there.
    list.add({QStringLiteral("program-page-transcript-end"), {1180, 780},
              [] {
                  return programPage(
                      QStringLiteral("2025-06-03_150000"),
                      [](Recording &r) {
                          r.title = QStringLiteral("見積もりの読み合わせ");
                          QString transcript;
                          // Two thousand lines, 1 s apart. i = 1999 gives [33:19], and the item
                          // count after the speaker runs from 1 to 2000.
                          for (int i = 0; i < 2000; ++i)
                              transcript += QStringLiteral("[%1:%2] %3：%4件目の確認です。日程と予算を見直します。\n")
                                                .arg(i / 60, 2, 10, QLatin1Char('0'))
                                                .arg(i % 60, 2, 10, QLatin1Char('0'))
                                                .arg(i % 2 ? QStringLiteral("相手") : QStringLiteral("自分"))
                                                .arg(i + 1);
                          (void)fileio::writeTextAtomically(r.filePath(QStringLiteral("transcript.txt")), transcript);
                      },
                      [](DetailView &page) {
                          page.model().setTab(DetailModel::TranscriptTab);
                          QPointer<DetailView> shown(&page);
                          // The 800 ms wait lets the long transcript reach its full height, so
                          // maximum() is the real end. The QPointer guards the lookup if the page
                          // is gone.
                          QTimer::singleShot(800, &page, [shown] {
                              if (auto *scroll = shown ? shown->findChild<QScrollArea *>(QStringLiteral("pageScroll")) : nullptr)
                                  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                          });
                      });
              },
              1600});

    list.add(page(QStringLiteral("detail-page"), nullptr));
    list.add(page(QStringLiteral("detail-page-busy"), [](DetailView &view) {
        // The hold is stored in a static, so it lives past this lambda's return. Each build
        // replaces the previous hold.
        static DetailModel::BusyHold hold;
        hold = view.model().holdBusy(); // lets go with the model
        view.model().setStatus(QStringLiteral("Claudeでまとめています（30秒ほど）"));
    }));
    list.add(page(QStringLiteral("detail-page-status"), [](DetailView &view) {
        view.model().setStatus(QStringLiteral("文字にしました（whisper・143秒）"));
    }));
    list.add(page(QStringLiteral("detail-memo"), [](DetailView &view) { view.model().setTab(DetailModel::MemoTab); }));
    list.add(page(QStringLiteral("detail-slides"), [](DetailView &view) { view.model().setTab(DetailModel::SlidesTab); }));
    list.add(page(QStringLiteral("detail-transcript"), [](DetailView &view) {
        view.model().setTab(DetailModel::TranscriptTab);
    }));
    // The same page as above, at a 620 px width.
    list.add(page(QStringLiteral("detail-narrow"), nullptr, {620, 820}));
    // Each menu scene switches to the tab that carries the named button and then draws that
    // button's menu into the picture.
    list.add(menuPage(QStringLiteral("detail-template-menu"), DetailModel::SummaryTab, QStringLiteral("templateMenu")));
    list.add(menuPage(QStringLiteral("detail-summarize-again-menu"), DetailModel::SummaryTab,
                      QStringLiteral("summarizeAgain")));
    list.add(menuPage(QStringLiteral("detail-transcribe-menu"), DetailModel::TranscriptTab,
                      QStringLiteral("transcribeMenu")));
    list.add(menuPage(QStringLiteral("detail-share-menu"), DetailModel::SummaryTab, QStringLiteral("shareMenu")));
    list.add(menuPage(QStringLiteral("detail-more-menu"), DetailModel::SummaryTab, QStringLiteral("moreMenu")));
    list.add(page(QStringLiteral("detail-transcript-unreadable"), [](DetailView &view) {
        // "会議メモ" in Shift_JIS: kept, and named instead of transcribed over.
        const Recording &rec = view.model().recording();
        (void)fileio::writeAtomically(rec.filePath(QStringLiteral("transcript.txt")),
                                      QByteArray::fromHex("89ef8b63838183820a"));
        // The page read the transcript when it was built, so it must reload to see the bytes just
        // written.
        view.model().load();
        view.model().setTab(DetailModel::TranscriptTab);
    }));
    list.add(page(QStringLiteral("detail-summary-empty"), [](DetailView &view) {
        // The fixture writes a summary under a different name only, so this name finds no summary
        // file.
        view.model().reloadSummary(QStringLiteral("議事録"));
    }));
}

} // namespace harklog::screenshots
