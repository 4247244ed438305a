#include "memo_tab.h"
#include "detail_model.h"
#include "detail_strings.h"

#include "ui/components/faint_card.h"
#include "ui/components/text_styles.h"
#include "ui/components/tones.h"

#include <QLabel>
#include <QVBoxLayout>

namespace harklog {

MemoTab::MemoTab(DetailModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("memoTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *hint = new QLabel(strings::detail::memoHint, this);
    hint->setObjectName(QStringLiteral("memoHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(style::font(style::TextStyle::Callout));
    style::setSecondary(hint);
    column->addWidget(hint);

    auto *card = new FaintCard(this);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(card);
    m_editor->setObjectName(QStringLiteral("memoEditor"));
    m_editor->setFont(style::font(14));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->document()->setDocumentMargin(10);
    m_editor->setTabChangesFocus(true);
    inside->addWidget(m_editor);
    card->setMinimumHeight(320);
    column->addWidget(card);

    refresh();
    // Every change is saved at once; the text shown at load is not a change
    // (the model ignores a text equal to its own).
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            m_model.setMemo(m_editor->toPlainText());
    });
    connect(&m_model, &DetailModel::memoChanged, this, &MemoTab::refresh);
}

void MemoTab::refresh()
{
    if (m_editor->toPlainText() == m_model.memo())
        return;
    // Showing a loaded memo is no edit, even where the editor's text differs
    // in form (a CR LF, a no-break space).
    m_showing = true;
    m_editor->setPlainText(m_model.memo());
    m_showing = false;
}

} // namespace harklog
