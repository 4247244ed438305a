#pragma once

#include "library/slide.h"

#include <QList>
#include <QString>

namespace harklog {

struct SummaryTemplate {
    QString name;
    QString body;
};

// The five templates, "録音メモ" first (the default), in the order of every picker.
const QList<SummaryTemplate> &summaryTemplates();

// The body of the template named exactly `name`; any other name gives 録音メモ's.
QString templateBody(const QString &name);

// Preamble + context + "\n\n" + body + separator + transcript. `context` is
// empty or begins with "\n\n".
QString buildSummaryPrompt(const QString &templateName, const QString &transcript, const QString &context);

// A returned summary made fit to show: leading blank lines and a top
// "# <template name>" line go, and headings copied with their bracketed
// instructions from the template are cut back to their words.
QString cleanSummary(const QString &summary, const QString &templateName);

// The block listing the text read from the slides (at most 30, each one line
// of at most 400 characters after its time stamp), or empty when no slide has
// more than 10 characters of text.
QString slidesPromptSection(const QList<Slide> &slides);

} // namespace harklog
