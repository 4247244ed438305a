/*
 * Lays out the server registration sheet: a title and intro, a group with the desktop client's
 * configuration and its copy button, a group with the terminal command and its copy button, a note
 * naming the server path for other clients, and a row holding the copy confirmation and the close
 * button. The sheet owns a ConnectModel made from the given path. The texts are read from the
 * model once, at construction. The copy buttons call the model's copy methods, and its
 * copiedChanged signal rewrites the confirmation label.
 */
#include "connect_sheet.h"
#include "connect_model.h"
#include "connect_strings.h"

#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace harklog {

namespace {

// A registration text: monospaced, selectable, on the text background.
class CodeBlock : public QLabel {
public:
    // Plain text, so characters in a path such as < or & show as written; mouse and keyboard
    // selection let the user copy part of the text by hand.
    CodeBlock(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = style::font(style::TextStyle::Callout);
        mono.setFamily(style::monospacedFamily);
        mono.setStyleHint(QFont::Monospace);
        setFont(mono);
        setContentsMargins(8, 8, 8, 8);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    // Fills a rounded rectangle in the palette's Base color, then lets QLabel draw the text over
    // it; the painter is ended first so that two painters are never active on the widget at once.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, palette().color(QPalette::Base));
        p.end();
        QLabel::paintEvent(event);
    }
};

// Returns a titled group holding an empty vertical layout; callers add widgets through layout(),
// which is this QVBoxLayout, so the later static_cast to QVBoxLayout holds.
QGroupBox *box(const QString &title, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(4 + 6, 4 + 8, 4 + 6, 4 + 6);
    column->setSpacing(8);
    return group;
}

// Not auto-default, so a focused copy button does not take over Return from the sheet's default
// close button.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

ConnectSheet::ConnectSheet(QWidget *parent, const QString &serverPath)
    : QDialog(parent), m_model(new ConnectModel(serverPath, this))
{
    setObjectName(QStringLiteral("connectSheet"));
    setWindowTitle(strings::connect::title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(620);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *title = new QLabel(strings::connect::title, this);
    QFont titleFont = style::font(style::TextStyle::Title2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto *intro = new QLabel(strings::connect::intro, this);
    intro->setWordWrap(true);
    style::setSecondary(intro);
    column->addWidget(intro);

    QGroupBox *desktopBox = box(strings::connect::desktopBox, this);
    auto *desktopHelp = new QLabel(strings::connect::desktopHelp, desktopBox);
    desktopHelp->setWordWrap(true);
    desktopBox->layout()->addWidget(desktopHelp);
    auto *config = new CodeBlock(m_model->config(), desktopBox);
    config->setObjectName(QStringLiteral("configText"));
    desktopBox->layout()->addWidget(config);
    QPushButton *copyConfig = plainButton(strings::connect::copyConfig, desktopBox);
    copyConfig->setObjectName(QStringLiteral("copyConfigButton"));
    static_cast<QVBoxLayout *>(desktopBox->layout())->addWidget(copyConfig, 0, Qt::AlignLeft);
    column->addWidget(desktopBox);

    QGroupBox *codeBox = box(strings::connect::codeBox, this);
    auto *command = new CodeBlock(m_model->command(), codeBox);
    command->setObjectName(QStringLiteral("commandText"));
    codeBox->layout()->addWidget(command);
    QPushButton *copyCommand = plainButton(strings::connect::copyCommand, codeBox);
    copyCommand->setObjectName(QStringLiteral("copyCommandButton"));
    static_cast<QVBoxLayout *>(codeBox->layout())->addWidget(copyCommand, 0, Qt::AlignLeft);
    column->addWidget(codeBox);

    auto *others = new QLabel(this);
    others->setTextFormat(Qt::PlainText);
    others->setText(strings::connect::otherClients(m_model->serverPath()));
    others->setWordWrap(true);
    others->setFont(style::font(style::TextStyle::Caption));
    style::setSecondary(others);
    column->addWidget(others);

    auto *row = new QHBoxLayout;
    m_copied = new QLabel(this);
    m_copied->setObjectName(QStringLiteral("copiedLabel"));
    m_copied->setTextFormat(Qt::PlainText);
    style::setSecondary(m_copied);
    row->addWidget(m_copied);
    row->addStretch(1);
    auto *close = new QPushButton(strings::connect::close, this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The sheet's only default button, so Return closes the sheet.
    close->setDefault(true);
    row->addWidget(close);
    column->addLayout(row);

    connect(copyConfig, &QPushButton::clicked, m_model, &ConnectModel::copyConfig);
    connect(copyCommand, &QPushButton::clicked, m_model, &ConnectModel::copyCommand);
    // The label shows the model's latest confirmation; it stays empty until the first copy.
    connect(m_model, &ConnectModel::copiedChanged, this, [this] { m_copied->setText(m_model->copied()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace harklog
