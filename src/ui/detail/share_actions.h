#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace harklog {
class DetailModel;
}

namespace harklog::flows {

// Has Claude write the thank-you mail as a Gmail draft (never sent).
QCoro::Task<> draftThankYouMail(std::shared_ptr<DetailModel> model);

// Opens the thank-you mail in the user's mail program.
void openMailApp(const DetailModel &model);

// Asks where to save, given the proposed file name; absent when the user cancels.
using SaveChooser = std::function<std::optional<QString>(const QString &proposedName)>;

// Asks whether to replace the existing file of that name; true to replace.
using ReplaceQuestion = std::function<bool(const QString &fileName)>;

// The file a chosen path is written to: ".md" added unless it ends so.
QString markdownExportPath(const QString &chosen);

// Writes the recording as Markdown where the user chooses, ".md" added to a
// name without it. An existing file is replaced only when `replace` agrees
// (asked with the final name); without `replace` it is replaced.
void exportMarkdown(DetailModel &model, const SaveChooser &choose, const ReplaceQuestion &replace = {});

// Shows the recording's audio file in the file manager.
void revealInFileManager(const DetailModel &model);

} // namespace harklog::flows
