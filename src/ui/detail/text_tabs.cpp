/*
 * Builds the two plain-text tabs. Each constructor lays out one selectable, word-wrapped label and
 * keeps it in step with one text of the model. A local refresh lambda copies the model's text into
 * the label. It is connected to that text's change signal and also run once at construction, so
 * the label shows the current text before any change arrives.
 */
#include "text_tabs.h"
#include "detail_model.h"

#include "ui/components/text_styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace harklog {

// Plain text format shows any markup in a summary or transcript literally instead of rendering it.
static QLabel *plainText(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(style::font(style::TextStyle::Body));
    return label;
}

SummaryTab::SummaryTab(DetailModel &model, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel *text = plainText(QStringLiteral("summaryText"), this);
    column->addWidget(text);
    // The lambda keeps a reference to the model, so the model must outlive this tab; the
    // connection has this tab as context and ends with it.
    const auto refresh = [text, &model] { text->setText(model.summary()); };
    connect(&model, &DetailModel::summaryChanged, this, refresh);
    refresh();
}

TranscriptTab::TranscriptTab(DetailModel &model, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("transcriptTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    QLabel *text = plainText(QStringLiteral("transcriptText"), this);
    column->addWidget(text);
    const auto refresh = [text, &model] { text->setText(model.transcript()); };
    connect(&model, &DetailModel::transcriptChanged, this, refresh);
    refresh();
}

} // namespace harklog
