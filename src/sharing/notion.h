#pragma once

#include "common/error.h"
#include "library/recording.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace harklog::sharing {

// Creates one page for the recording in the Notion database of the settings
// ("notionDatabase"), with the token of the credential store: title, date and
// tags as properties, the summary's lines as blocks. The result is the success
// line; errors carry a ready-to-show message.
QCoro::Task<Result<QString>> createNotionPage(Recording recording, QString summary);

// One summary line as a Notion block (heading, list item or paragraph), cut
// to 1900 characters and never past the 2000 UTF-16 units Notion accepts in
// one text; a CR at its end is left out.
QJsonObject notionBlock(const QString &line);

// The blocks of a summary: its non-blank lines, at most 100, and with a
// `byteBudget` (>= 0) only as many as fit in that many bytes of compact JSON
// (commas between them included).
QJsonArray notionBlocks(const QString &summary, qsizetype byteBudget = -1);

} // namespace harklog::sharing
