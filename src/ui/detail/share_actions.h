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

// Writes the recording as Markdown where the user chooses.
void exportMarkdown(DetailModel &model, const SaveChooser &choose);

// Shows the recording's audio file in the file manager.
void revealInFileManager(const DetailModel &model);

} // namespace harklog::flows
