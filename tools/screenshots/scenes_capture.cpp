// Scenes of the meeting capture: a slide taken while another window (here
// one of this program's) covered part of the meeting window, beside the
// screen as it looked then. The windows are real ones on the X server the
// tool runs on, and the slide is taken by the real sampler.
#include "scenes.h"

#include "capture/screen_sampler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace harklog::screenshots {

namespace {

// A window that paints a picture, as a meeting program shows a shared slide.
class PictureWindow : public QWidget {
public:
    PictureWindow(const QString &title, QImage picture, QRect geometry) : m_picture(std::move(picture))
    {
        setWindowTitle(title);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(rect(), m_picture); }

private:
    QImage m_picture;
};

QImage sharedSlide()
{
    QImage picture(960, 540, QImage::Format_RGB32);
    picture.fill(QColor(0xeaf0f6));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 960, 96), QColor(0x2b5a8a));
    p.setPen(Qt::white);
    QFont heading(QStringLiteral("Noto Sans CJK JP"));
    heading.setPixelSize(44);
    heading.setBold(true);
    p.setFont(heading);
    p.drawText(QRect(48, 0, 880, 96), Qt::AlignVCenter, QStringLiteral("第3四半期の計画"));
    QFont body(QStringLiteral("Noto Sans CJK JP"));
    body.setPixelSize(34);
    p.setFont(body);
    p.setPen(QColor(0x222222));
    int y = 180;
    for (const char *line : {"新しい料金表を9月に出す", "サポート窓口を2人増やす", "解約の理由を毎週まとめる"}) {
        p.drawText(QPoint(70, y), QStringLiteral("・") + QString::fromUtf8(line));
        y += 90;
    }
    return picture;
}

QImage notesPicture()
{
    QImage picture(420, 300, QImage::Format_RGB32);
    picture.fill(QColor(0x202020));
    QPainter p(&picture);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(QColor(0xf0f0f0));
    p.drawText(QRect(24, 24, 372, 252), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("録音中 12:34\n\n自分のメモ：料金表の件は来週"));
    return picture;
}

// The sampler's first slide of the meeting window while `cover` lies over it,
// and the screen there as the user saw it.
QWidget *coveredSlide()
{
    const QRect meetingArea(120, 120, 960, 540);
    PictureWindow meeting(QStringLiteral("Zoom Meeting"), sharedSlide(), meetingArea);
    meeting.show();
    PictureWindow cover(QStringLiteral("HARKLOG"), notesPicture(), QRect(700, 380, 420, 300));
    cover.show();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    QTemporaryDir folder;
    ScreenSampler sampler;
    const quint32 coverId = quint32(cover.winId());
    sampler.setOwnWindows([coverId] { return QList<quint32>{coverId}; });
    sampler.start(folder.path());
    clock.restart();
    while (sampler.count() == 0 && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    sampler.cancel();
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, meetingArea.x(), meetingArea.y(), meetingArea.width() + 60,
                                           meetingArea.height() + 60)
                              .toImage();
    const QStringList names = QDir(folder.filePath(QStringLiteral("slides"))).entryList(QDir::Files);
    const QImage slide = names.isEmpty() ? QImage() : QImage(folder.filePath(QStringLiteral("slides/") + names.first()));

    auto *widget = new QWidget;
    auto *row = new QHBoxLayout(widget);
    for (const auto &[caption, picture] : {std::pair{QStringLiteral("画面（上にほかの窓）"), screen},
                                           std::pair{QStringLiteral("残ったスライド"), slide}}) {
        auto *column = new QVBoxLayout;
        auto *title = new QLabel(caption);
        title->setTextFormat(Qt::PlainText);
        auto *shown = new QLabel;
        shown->setPixmap(QPixmap::fromImage(picture.scaledToWidth(520, Qt::SmoothTransformation)));
        column->addWidget(title);
        column->addWidget(shown);
        column->addStretch();
        row->addLayout(column);
    }
    return widget;
}

} // namespace

void addCaptureScenes(SceneList &list)
{
    list.add({QStringLiteral("capture-covered-slide"), {1100, 400}, &coveredSlide});
}

} // namespace harklog::screenshots
