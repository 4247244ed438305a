#pragma once

#include "recording.h"

#include <QByteArray>
#include <QString>

namespace harklog {

// One recording as a Markdown file: the title as heading, the date and length,
// then the summary (under the template's name) and the transcript when each
// is there. `title` is the title as the user edits it, possibly empty.
QByteArray markdownExport(const QString &title, const Recording &recording, const QString &templateName,
                          const QString &summary, const QString &transcript);

// The file name proposed for the export: the title (the id when the title is
// empty) + ".md", made one plain file name that fits the file system's
// 255-byte limit. The file itself keeps the whole title.
QString exportFileName(const QString &title, const QString &id);

} // namespace harklog
