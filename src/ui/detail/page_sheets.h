#pragma once

#include <memory>

class QWidget;

namespace harklog {

class DetailModel;
class DetailToolbar;
class Library;

// Opens the page's two confirmation sheets over `page`: the Slack sheet when
// the share menu asks for it, and the automation sheet when a flow hands over
// rules that ask first. One sheet at a time; their result lines go to the
// page's status line.
void connectPageSheets(QWidget *page, const std::shared_ptr<DetailModel> &model, DetailToolbar *toolbar,
                       Library &library);

} // namespace harklog
