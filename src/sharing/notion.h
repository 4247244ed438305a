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
// to 1900 characters.
QJsonObject notionBlock(const QString &line);

// The blocks of a summary: its non-blank lines, at most 100.
QJsonArray notionBlocks(const QString &summary);

} // namespace harklog::sharing
