#pragma once

#include <QWidget>

namespace harklog {

class DetailModel;

// The summary tab (tab 0) and the transcript tab (tab 1): each shows the
// model's text as it stands and follows its changes. Their toolbars, menus
// and empty cards belong to the page's flows.
class SummaryTab : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTab(DetailModel &model, QWidget *parent = nullptr);
};

class TranscriptTab : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptTab(DetailModel &model, QWidget *parent = nullptr);
};

} // namespace harklog
