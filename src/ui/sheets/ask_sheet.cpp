/*
 * Builds the ask dialog and keeps it in step with its AskModel. The constructor lays out the
 * question field, the ask button, an error label, and a scrolling area that holds the busy row,
 * the rendered answer and the history rows, then wires keys and buttons to the model. Each model
 * change runs refresh, which copies the question, busy state, error and answer into the widgets.
 * Each change of the shared history runs rebuildHistory, which recreates the row buttons from
 * shownHistory. Typing flows the other way: it pushes the field's text into the model and refits
 * the field's height, and the first show starts the prefill ask once.
 */
#include "ask_sheet.h"

#include "ask_model.h"
#include "sheets_strings.h"

#include "ui/components/colors.h"
#include "ui/components/markdown_text.h"
#include "ui/components/text_styles.h"
#include "ui/settings/view_helpers.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

namespace harklog {

namespace S = strings::sheets;
using viewbits::plainLabel;

namespace {

// A question of the history on one line, cut with "…" at the width the sheet
// gives it: it never asks for the width of the whole question.
class HistoryRow : public QPushButton {
public:
    explicit HistoryRow(const QString &line) : m_line(line)
    {
        // Ignored lets the layout give the row any width, even less than its text needs; with the
        // zero-width hint below, a long question never widens the sheet.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // Only the width is zeroed; the height stays the button's own, so rows keep a normal button
    // height.
    QSize sizeHint() const override { return {0, QPushButton::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        // The text depends on the width, so it is elided again on each resize. Four pixels are
        // kept back from the contents width, and qMax stops room going negative on a very narrow
        // row.
        const int room = qMax(0, contentsRect().width() - 4);
        // A button's text takes "&" as a mnemonic: doubled, it shows as typed.
        QString shown = fontMetrics().elidedText(m_line, Qt::ElideRight, room);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // setText on a button asks for new geometry, so an unchanged text is not set again during
        // layout.
        if (shown != text())
            setText(shown);
    }

private:
    // The whole question, with line breaks already turned into spaces by rebuildHistory; each
    // resize elides from this, never from the shown text.
    QString m_line;
};

} // namespace

AskSheet::AskSheet(AskModel *model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("askSheet"));
    setWindowTitle(S::askTitle);
    setWindowModality(Qt::WindowModal);
    // The model becomes a child of the dialog and is deleted with it.
    model->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);
    auto *title = plainLabel(S::askTitle);
    QFont titleFont = style::font(style::TextStyle::Title2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *examples = plainLabel(S::askExamples);
    examples->setWordWrap(true);
    examples->setFont(style::font(style::TextStyle::Callout));
    viewbits::makeSecondary(examples);
    column->addWidget(examples);

    auto *row = new QHBoxLayout;
    m_question = new QPlainTextEdit;
    m_question->setObjectName(QStringLiteral("askQuestion"));
    m_question->setPlaceholderText(S::askPlaceholder);
    // Tab moves focus instead of typing a tab character, so the keyboard can leave the field for
    // the ask button.
    m_question->setTabChangesFocus(true);
    m_question->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ask = viewbits::button(S::askButton, QStringLiteral("askButton"));
    row->addWidget(m_question, 1);
    // AlignTop keeps the button at the top while the field grows to four lines.
    row->addWidget(m_ask, 0, Qt::AlignTop);
    column->addLayout(row);

    const QKeySequence sendKeys(Qt::CTRL | Qt::Key_Return);
    // The hint is built from the same sequence the shortcut uses, so the text shown always names
    // the real keys in the platform's notation.
    auto *hint = plainLabel(S::askHint.arg(sendKeys.toString(QKeySequence::NativeText)));
    hint->setFont(style::font(style::TextStyle::Caption));
    viewbits::makeSecondary(hint);
    column->addWidget(hint);

    // Starts empty; refresh fills it and hides it whenever the model has no error.
    auto *error = plainLabel(QString());
    error->setObjectName(QStringLiteral("askError"));
    error->setWordWrap(true);
    QPalette red = error->palette();
    red.setColor(QPalette::WindowText, accentRed());
    error->setPalette(red);
    column->addWidget(error);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setSpacing(14);
    inner->setContentsMargins(0, 0, 0, 0);
    auto *busyRow = new QWidget;
    busyRow->setObjectName(QStringLiteral("askBusyRow"));
    auto *busyLayout = new QHBoxLayout(busyRow);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar;
    // A 0..0 range makes QProgressBar show an endless busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    auto *busyText = plainLabel(S::askBusy);
    viewbits::makeSecondary(busyText);
    busyLayout->addWidget(spinner);
    busyLayout->addWidget(busyText);
    busyLayout->addStretch();
    inner->addWidget(busyRow);
    m_answer = new MarkdownText;
    m_answer->setObjectName(QStringLiteral("askAnswer"));
    m_answer->setFitToText(true);
    inner->addWidget(m_answer);
    auto *history = new QWidget;
    history->setObjectName(QStringLiteral("askHistory"));
    // The layout lives on the history widget; rebuildHistory hides that widget through
    // parentWidget() when there is nothing to list.
    m_historyRows = new QVBoxLayout(history);
    m_historyRows->setContentsMargins(0, 0, 0, 0);
    m_historyRows->setSpacing(4);
    inner->addWidget(history);
    inner->addStretch();
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = viewbits::button(S::askClose, QStringLiteral("askCloseButton"));
    bottom->addWidget(close);
    column->addLayout(bottom);
    resize(680, 560);

    // Both Enter keys with Ctrl ask; the keypad's arrives with its own modifier.
    for (const QKeySequence &keys : {sendKeys, QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                     QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Enter)}) {
        // Each shortcut is a child of the dialog with the default window context, so it fires
        // while focus is anywhere in the sheet, including the question field.
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &AskSheet::askNow);
    }
    // Button and shortcuts go through askNow, which checks canAsk, so a press during a running ask
    // or with a blank question does nothing.
    connect(m_ask, &QPushButton::clicked, this, &AskSheet::askNow);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Every edit goes to the model at once. refresh writes the model's question back only under a
    // QSignalBlocker, so the two never echo each other.
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] {
        m_model->setQuestion(m_question->toPlainText());
        fitQuestion();
    });
    // The lines of a long question are known only once the field has its width.
    m_question->installEventFilter(this);
    connect(model, &AskModel::changed, this, &AskSheet::refresh);
    // The list follows the shared AskHistory rather than this model, so entries added by any sheet
    // reach it.
    connect(&AskHistory::shared(), &AskHistory::changed, this, &AskSheet::rebuildHistory);
    // Run once by hand so the sheet opens in the model's current state before any signal arrives.
    fitQuestion();
    rebuildHistory();
    refresh();
}

void AskSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes again on each show, so focus is set every time but the flag lets the prefill
    // ask start only once; its task is not awaited and runs on by itself.
    m_question->setFocus();
    if (!m_prefillTried) {
        m_prefillTried = true;
        m_model->askPrefill();
    }
}

bool AskSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Only a width change counts: fitQuestion itself changes the height, and reacting to that
    // would refit again for nothing.
    if (watched == m_question && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->oldSize().width() != m_question->width())
        QMetaObject::invokeMethod(this, &AskSheet::fitQuestion, Qt::QueuedConnection); // after the field re-lays its text
    // The event always goes on unchanged; the filter only schedules work.
    return QDialog::eventFilter(watched, event);
}

void AskSheet::askNow()
{
    // ask's task is started and left to run; the model's own state and the changed signal drive
    // the view from here.
    if (m_model->canAsk())
        m_model->ask();
}

void AskSheet::fitQuestion()
{
    // One to four lines, then it scrolls.
    int lines = 0;
    // Counts laid-out lines, not paragraphs. For blocks of 2, 2 and 3 lines the count reaches 2,
    // 4, then 7; the loop stops there, the scroll bar turns on and lines is clamped to 4. With a
    // line spacing of 17, a document margin of 4 and a frame of 1, that gives 17*4 + 8 + 2 + 4 =
    // 82 pixels.
    QAbstractTextDocumentLayout *layout = m_question->document()->documentLayout();
    for (QTextBlock b = m_question->document()->begin(); b.isValid() && lines <= 4; b = b.next()) {
        (void)layout->blockBoundingRect(b); // lays the block out at the field's width
        // A block whose layout reports no lines still counts as one, so an empty field is one line
        // tall.
        lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
    }
    // Beyond four lines it scrolls, and only then shows its scroll bar.
    m_question->setVerticalScrollBarPolicy(lines > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = qBound(1, lines, 4);
    const int height = m_question->fontMetrics().lineSpacing() * lines
                       + int(m_question->document()->documentMargin() * 2) + m_question->frameWidth() * 2 + 4;
    // A fixed height overrides the field's own size hint, and the eventFilter ignores it because
    // the width does not change.
    m_question->setFixedHeight(height);
}

void AskSheet::refresh()
{
    // While the user types, the model already holds the same text. Setting it again would clear
    // the undo history and move the cursor, so it is replaced only when the model changed it, as
    // after a prefill or choose.
    if (m_question->toPlainText() != m_model->question()) {
        const QSignalBlocker quiet(m_question);
        m_question->setPlainText(m_model->question());
        fitQuestion();
    }
    m_ask->setText(m_model->busy() ? S::askBusyButton : S::askButton);
    // canAsk is false while busy and for a blank question, so the button also acts as the busy
    // guard.
    m_ask->setEnabled(m_model->canAsk());
    // The error label and busy row are not members and are found by object name, so those names
    // must stay unique within the dialog.
    auto *error = findChild<QLabel *>(QStringLiteral("askError"));
    error->setText(m_model->error());
    error->setVisible(!m_model->error().isEmpty());
    findChild<QWidget *>(QStringLiteral("askBusyRow"))->setVisible(m_model->busy());
    // Set only when it differs, so signals caused by other fields do not reset the answer view.
    if (m_answer->text() != m_model->answer())
        m_answer->setText(m_model->answer());
    m_answer->setVisible(!m_model->answer().isEmpty());
}

void AskSheet::rebuildHistory()
{
    // takeAt(0) until it returns null removes every item: the divider, the heading and the rows.
    // Deleting each widget also drops its click connection.
    while (QLayoutItem *item = m_historyRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<AskEntry> entries = AskModel::shownHistory();
    m_historyRows->parentWidget()->setVisible(!entries.isEmpty());
    if (entries.isEmpty())
        return;
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_historyRows->addWidget(divider);
    auto *heading = plainLabel(S::askHistoryHeading);
    heading->setFont(style::font(style::TextStyle::Headline));
    m_historyRows->addWidget(heading);
    // Line breaks become spaces so each row is one line; the tooltip keeps the original breaks,
    // and convertFromPlainText keeps markup in the question from being read as rich text.
    for (const AskEntry &entry : entries) {
        QString line = entry.q;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto *item = new HistoryRow(line);
        item->setObjectName(QStringLiteral("askHistoryItem"));
        // Buttons in a QDialog are auto-default, so a focused row would take Return; switched off
        // so a bare Return never triggers a row.
        item->setAutoDefault(false);
        item->setFlat(true);
        item->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 0;"));
        QPalette tint = item->palette();
        // Rows take the palette's link colour so they read as links, not buttons.
        tint.setColor(QPalette::ButtonText, tint.color(QPalette::Link));
        item->setPalette(tint);
        item->setAccessibleName(line);
        item->setToolTip(Qt::convertFromPlainText(entry.q));
        // The entry is captured by value, so a click shows exactly that question and answer until
        // the next rebuild deletes the button.
        connect(item, &QPushButton::clicked, this, [this, entry] { m_model->choose(entry); });
        m_historyRows->addWidget(item);
    }
}

} // namespace harklog
