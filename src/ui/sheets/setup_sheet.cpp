/*
 * Builds the first-run setup sheet over a SetupModel: a header, a card of five rows made from
 * rowTexts, a line shown when the model has a claude path, and a start button. makeRow builds each
 * row once, with named children (doneLabel, actionButton, and for the whisper row either
 * whisperHowTo or progressBar and percentLabel). refresh runs on every changed signal, finds those
 * children by name and only sets their visibility and values. The sheet takes ownership of the
 * model, starts its re-reading when shown and stops it when hidden, and cannot be closed until the
 * model has finished.
 */
#include "setup_sheet.h"

#include "setup_model.h"
#include "sheets_strings.h"

#include "pipeline/speech_strings.h"

#include "ui/components/button_styles.h"
#include "ui/components/colors.h"
#include "ui/components/symbol_widgets.h"
#include "ui/components/text_styles.h"
#include "ui/settings/view_helpers.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace harklog {

namespace S = strings::sheets;
using Row = SetupModel::Row;
using viewbits::plainLabel;

namespace {

// One row's fixed description; objectName ties the built widget to its later lookup in
// SetupSheet::refresh.
struct RowText {
    Row row;
    const char *objectName;
    QString symbol;
    QString title;
    bool required;
    QString text;
    QString action;
};

// The list order is the on-screen order, and both construction and refresh walk it; each
// objectName must be unique so that findChild reaches the right row. Only the microphone and
// other-side rows are marked required.
QList<RowText> rowTexts()
{
    return {
        {Row::Microphone, "setupMicRow", QStringLiteral("mic"), S::setupMicTitle, true, S::setupMicText, S::setupAllow},
        {Row::OtherSide, "setupOtherRow", QStringLiteral("speaker.wave.2"), S::setupOtherTitle, true, S::setupOtherText,
         S::setupOpenSettings},
        {Row::Calendar, "setupCalendarRow", QStringLiteral("calendar"), S::setupCalendarTitle, false,
         S::setupCalendarText, S::setupAllow},
        {Row::Screen, "setupScreenRow", QStringLiteral("rectangle.on.rectangle"), S::setupScreenTitle, false,
         S::setupScreenText, S::setupAllow},
        {Row::Whisper, "setupWhisperRow", QStringLiteral("text.badge.checkmark"), S::setupWhisperTitle, false,
         S::setupWhisperText, S::setupInstall},
    };
}

// The rows' card: a rounded faint fill behind them.
class Card : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // No pen, so only the fill shows, with corners of radius 12.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(faintFill(palette()));
        p.drawRoundedRect(rect(), 12, 12);
    }
};

// A small outlined tag reading required or optional; its border is the primary text color at 15%
// opacity, written as #AARRGGBB for the style sheet.
QLabel *badge(bool required)
{
    auto *b = plainLabel(required ? S::setupRequired : S::setupOptional);
    b->setObjectName(QStringLiteral("badge"));
    b->setFont(style::font(style::TextStyle::Caption));
    QColor line = primaryText(b->palette());
    line.setAlphaF(0.15);
    b->setStyleSheet(QStringLiteral("QLabel#badge { border: 1px solid %1; border-radius: 7px; padding: 0px 5px; }")
                         .arg(line.name(QColor::HexArgb)));
    viewbits::makeSecondary(b);
    return b;
}

// "許可する" of the calendar row: a file or a folder of them, chosen in the
// desktop's file dialog, is linked into the calendars folder.
void chooseCalendar(QPushButton *button, SetupModel *model)
{
    // The menu, and each dialog below, deletes itself on close, so repeated presses do not pile up
    // widgets.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("calendarMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto choose = [button, model](bool folder) {
        auto *dialog = new QFileDialog(button->window(), S::setupCalendarChooser, QDir::homePath());
        dialog->setObjectName(QStringLiteral("calendarChooser"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        if (folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(S::setupCalendarFilter);
        }
        // The dialog is asynchronous, so the model is held by QPointer and the link is skipped if
        // the model is gone when a path arrives.
        QPointer<SetupModel> target(model);
        QObject::connect(dialog, &QFileDialog::fileSelected, model, [target](const QString &path) {
            if (target)
                target->linkCalendar(path);
        });
        // open() shows the dialog window-modal without blocking; the chosen path arrives through
        // fileSelected.
        dialog->open();
    };
    QAction *file = menu->addAction(S::setupCalendarFile);
    file->setObjectName(QStringLiteral("calendarFileAction"));
    QObject::connect(file, &QAction::triggered, button, [choose] { choose(false); });
    QAction *folder = menu->addAction(S::setupCalendarFolder);
    folder->setObjectName(QStringLiteral("calendarFolderAction"));
    QObject::connect(folder, &QAction::triggered, button, [choose] { choose(true); });
    // Pops up just below the button's bottom-left corner.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

QWidget *makeRow(const RowText &t, SetupModel *model)
{
    // Created without a parent; adding it to the card's layout later reparents it.
    auto *row = new QWidget;
    row->setObjectName(QString::fromLatin1(t.objectName));
    auto *line = new QHBoxLayout(row);
    line->setSpacing(14);
    line->setContentsMargins(16, 12, 16, 12);
    auto *symbol = new QLabel;
    symbols::setSymbol(symbol, t.symbol, 16, symbols::Tone::Secondary);
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *title = plainLabel(t.title);
    title->setFont(style::font(13, QFont::DemiBold));
    titleLine->addWidget(title);
    titleLine->addWidget(badge(t.required));
    titleLine->addStretch();
    texts->addLayout(titleLine);
    auto *explanation = plainLabel(t.text);
    explanation->setFont(style::font(style::TextStyle::Caption));
    explanation->setWordWrap(true);
    viewbits::makeSecondary(explanation);
    texts->addWidget(explanation);
    line->addLayout(texts, 1);

    // One widget holds both the check and the text, so refresh shows or hides them with a single
    // call.
    auto *done = new QWidget;
    done->setObjectName(QStringLiteral("doneLabel"));
    auto *doneLine = new QHBoxLayout(done);
    doneLine->setContentsMargins(0, 0, 0, 0);
    doneLine->setSpacing(4);
    auto *check = new QLabel;
    const QColor green(0x28, 0xa7, 0x45);
    symbols::setSymbol(check, QStringLiteral("checkmark.circle.fill"), 14, symbols::Tone::Primary);
    auto *doneText = plainLabel(S::setupDone);
    doneText->setFont(style::font(style::TextStyle::Callout));
    for (QWidget *w : {static_cast<QWidget *>(check), static_cast<QWidget *>(doneText)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, green);
        w->setPalette(p);
    }
    doneLine->addWidget(check);
    doneLine->addWidget(doneText);
    line->addWidget(done);

    auto *action = viewbits::button(t.action, QStringLiteral("actionButton"));
    line->addWidget(action);
    const Row which = t.row;
    // The calendar button opens the file-or-folder menu instead of calling act, whose Calendar
    // case does nothing.
    if (which == Row::Calendar) {
        QObject::connect(action, &QPushButton::clicked, row, [action, model] { chooseCalendar(action, model); });
    } else {
        // The model is the connection's context, so the connection ends if the model is destroyed.
        QObject::connect(action, &QPushButton::clicked, model, [model, which] { model->act(which); });
    }

    // The whisper row gets either the how-to text or a progress bar with a percentage, never both;
    // refresh expects the children that match whisperBuiltIn.
    if (t.row == Row::Whisper && !model->whisperBuiltIn()) {
        // Nothing to download into a build that cannot run it: where whisper comes from.
        auto *howTo = plainLabel(strings::speech::whisperHowTo);
        howTo->setObjectName(QStringLiteral("whisperHowTo"));
        howTo->setWordWrap(true);
        howTo->setFixedWidth(200);
        howTo->setFont(style::font(style::TextStyle::Caption));
        viewbits::makeSecondary(howTo);
        line->addWidget(howTo);
    } else if (t.row == Row::Whisper) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("progressBar"));
        // A range of 0..1000 gives tenths of a percent: progress 0.4567 sets 456.
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedWidth(90);
        auto *percent = plainLabel(QString());
        percent->setObjectName(QStringLiteral("percentLabel"));
        percent->setFont(style::font(style::TextStyle::Caption, style::Digits::Monospaced));
        line->addWidget(bar);
        line->addWidget(percent);
    }
    return row;
}

} // namespace

SetupSheet::SetupSheet(SetupModel *model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("setupSheet"));
    setWindowTitle(S::setupTitle);
    setWindowModality(Qt::WindowModal);
    // The model now belongs to the sheet and is deleted with it; its destructor then waits for any
    // check still running.
    model->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->setContentsMargins(28, 28, 28, 28);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    auto *title = plainLabel(S::setupTitle);
    title->setFont(style::font(22, QFont::Bold));
    header->addWidget(title);
    auto *lead = plainLabel(S::setupLead);
    lead->setWordWrap(true);
    viewbits::makeSecondary(lead);
    header->addWidget(lead);
    column->addLayout(header);

    auto *card = new Card;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Dividers go between rows only, none above the first.
    bool first = true;
    for (const RowText &t : rowTexts()) {
        if (!first) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            // The divider is the card's fill made darker by a factor of 1.3, so it stays visible
            // on the card in light and dark palettes.
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(faintFill(palette()).darker(130).name(QColor::HexArgb)));
            rows->addWidget(divider);
        }
        first = false;
        rows->addWidget(makeRow(t, model));
    }
    column->addWidget(card);

    if (model->claudePath()) {
        auto *claude = new QWidget;
        claude->setObjectName(QStringLiteral("setupClaudeLine"));
        auto *line = new QHBoxLayout(claude);
        line->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel;
        symbols::setSymbol(icon, QStringLiteral("checkmark.circle"), 13, symbols::Tone::Secondary);
        auto *text = plainLabel(S::setupClaudeFound);
        text->setFont(style::font(style::TextStyle::Callout));
        viewbits::makeSecondary(text);
        line->addWidget(icon);
        line->addWidget(text);
        line->addStretch();
        column->addWidget(claude);
    }

    auto *bottom = new QHBoxLayout;
    auto *later = plainLabel(S::setupLater);
    later->setFont(style::font(style::TextStyle::Caption));
    viewbits::makeSecondary(later);
    bottom->addWidget(later);
    bottom->addStretch();
    auto *start = new QPushButton(S::setupStart);
    start->setObjectName(QStringLiteral("setupStartButton"));
    InkButtonStyle::apply(start);
    // Default but not auto-default, so Return presses start wherever the focus is, while the row
    // buttons never take Return.
    start->setAutoDefault(false);
    start->setDefault(true);
    bottom->addWidget(start);
    column->addLayout(bottom);
    setFixedWidth(600);

    // finish runs before accept, so done has already run and the model reports finished by the
    // time the dialog closes.
    connect(start, &QPushButton::clicked, this, [this] {
        m_model->finish();
        accept();
    });
    connect(model, &SetupModel::changed, this, &SetupSheet::refresh);
    // Called once so the rows show the states as they stand before the first changed signal.
    refresh();
}

// Escape reaches QDialog through reject, so this empty body keeps the sheet open on Escape.
void SetupSheet::reject()
{
    // No way out but "始める".
}

void SetupSheet::closeEvent(QCloseEvent *event)
{
    // The window's own close button is ignored until finish has run.
    if (m_model->finished())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void SetupSheet::showEvent(QShowEvent *event)
{
    // After the base handler, start reads every state at once and begins the 1.5 s re-reading.
    QDialog::showEvent(event);
    m_model->start();
}

void SetupSheet::hideEvent(QHideEvent *event)
{
    // Stopped before the base handler, so no tick fires while the sheet is hidden; the next show
    // starts it again.
    m_model->stop();
    QDialog::hideEvent(event);
}

void SetupSheet::refresh()
{
    for (const RowText &t : rowTexts()) {
        // A row that cannot be found is skipped, not dereferenced.
        auto *row = findChild<QWidget *>(QString::fromLatin1(t.objectName));
        if (!row)
            continue;
        if (t.row == Row::Whisper && !m_model->whisperBuiltIn()) {
            // The line stands in for the state: nothing here can be done.
            row->findChild<QWidget *>(QStringLiteral("doneLabel"))->setVisible(false);
            row->findChild<QWidget *>(QStringLiteral("actionButton"))->setVisible(false);
            continue;
        }
        const bool done = m_model->isDone(t.row);
        // Progress is read only for the whisper row; the other rows get nullopt, so their button
        // shows whenever they are not done.
        const std::optional<double> progress = t.row == Row::Whisper ? m_model->downloadProgress() : std::nullopt;
        row->findChild<QWidget *>(QStringLiteral("doneLabel"))->setVisible(done);
        // Example: whisper not installed with progress 0.5 hides both the mark and the button and
        // shows the bar at 500 and 50%; once installed, only the mark shows.
        row->findChild<QWidget *>(QStringLiteral("actionButton"))->setVisible(!done && !progress);
        if (t.row != Row::Whisper)
            continue;
        auto *bar = row->findChild<QProgressBar *>(QStringLiteral("progressBar"));
        auto *percent = row->findChild<QLabel *>(QStringLiteral("percentLabel"));
        bar->setVisible(!done && progress.has_value());
        percent->setVisible(!done && progress.has_value());
        // Without a progress value the bar goes back to 0 and the label is emptied.
        bar->setValue(progress ? int(*progress * 1000) : 0);
        percent->setText(progress ? SetupModel::percentText(*progress) : QString());
    }
}

} // namespace harklog
