#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QSaveFile;

namespace harklog {

inline const QString installedModelName = QStringLiteral("ggml-large-v3-turbo.bin");
// A download smaller than this is an error page or a cut file, not the model.
inline constexpr qint64 minimumModelBytes = 500'000'000;

// Where the whisper model is: the installed one in the models folder, else the
// first model placed by hand in "~/whisper-models/". Only tests that a file
// exists; callable from any thread.
std::optional<QString> whisperModelPath();

// Downloads the model the program installs itself, publishing its progress,
// the last error and whether a model is installed. Main thread only.
class WhisperModelDownloader : public QObject {
    Q_OBJECT
public:
    // The one downloader of the process, fetching from the model's file host.
    static WhisperModelDownloader &shared();

    explicit WhisperModelDownloader(QUrl source, QObject *parent = nullptr);
    ~WhisperModelDownloader() override;

    // Absent while idle; 0.0 to 1.0 while downloading (0.0 without a length).
    std::optional<double> progress() const { return m_progress; }
    std::optional<QString> error() const { return m_error; }
    bool installed() const { return m_installed; }
    bool isDownloading() const { return m_reply != nullptr; }

    void start();
    void cancel();

signals:
    void progressChanged();
    void errorChanged();
    void installedChanged();

private:
    void onReadyRead();
    void onFinished(QNetworkReply *reply);
    void stopDownload();
    void setProgress(std::optional<double> progress);
    void setError(std::optional<QString> error);
    void refreshInstalled();

    QUrl m_source;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    bool m_installed = false;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
    QByteArray m_head; // the first bytes, for the model file's magic number
    bool m_writeFailed = false;
};

} // namespace harklog
