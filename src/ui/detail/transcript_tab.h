#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace harklog {

class DetailModel;
class EmptyCard;
class PageFlows;
class TranscriptView;
class WhisperModelDownloader;

// Tab 1 of the page: the transcript as timed turns (a time plays from there),
// or a card that offers to transcribe; above it the copy button, the
// transcribe menu, and the whisper download while one runs.
class TranscriptTabView : public QWidget {
    Q_OBJECT
public:
    TranscriptTabView(std::shared_ptr<DetailModel> model, PageFlows *flows, WhisperModelDownloader &downloader,
                      std::function<void(double)> seek, QWidget *parent = nullptr);

private:
    void refresh();
    void refreshDownload();
    void fillMenu();
    void transcribeWith(const QString &method);

    std::shared_ptr<DetailModel> m_model;
    QPointer<PageFlows> m_flows;
    WhisperModelDownloader &m_downloader;
    QLabel *m_hint;
    QToolButton *m_copy;
    QToolButton *m_menuButton;
    QWidget *m_downloadRow;
    QProgressBar *m_progress;
    QLabel *m_progressText;
    QLabel *m_error;
    TranscriptView *m_text;
    EmptyCard *m_empty;
    QPushButton *m_emptyAction;
};

} // namespace harklog
