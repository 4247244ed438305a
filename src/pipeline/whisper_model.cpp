#include "whisper_model.h"

#include "common/common_strings.h"
#include "speech_strings.h"

#include "platform/http/http.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace harklog {

namespace {

const char *const modelSource = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo.bin";

const QStringList handPlacedModels{
    QStringLiteral("ggml-large-v3-turbo.bin"),
    QStringLiteral("ggml-large-v3.bin"),
    QStringLiteral("ggml-medium.bin"),
    QStringLiteral("ggml-small.bin"),
};

// Every ggml model file starts with the magic number 0x67676d6c, little-endian.
const QByteArray ggmlMagic("lmgg", 4);

} // namespace

std::optional<QString> whisperModelPath()
{
    const QString installed = paths::modelsRoot() + u'/' + installedModelName;
    if (QFileInfo::exists(installed))
        return installed;
    const QString handFolder = paths::home() + QStringLiteral("/whisper-models/");
    for (const QString &name : handPlacedModels) {
        if (QFileInfo::exists(handFolder + name))
            return handFolder + name;
    }
    return std::nullopt;
}

WhisperModelDownloader &WhisperModelDownloader::shared()
{
    static WhisperModelDownloader *instance = new WhisperModelDownloader(QUrl(QString::fromLatin1(modelSource)));
    return *instance;
}

WhisperModelDownloader::WhisperModelDownloader(QUrl source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_installed(whisperModelPath().has_value())
{
}

WhisperModelDownloader::~WhisperModelDownloader()
{
    stopDownload();
}

void WhisperModelDownloader::start()
{
    if (m_reply)
        return;
    setError(std::nullopt);
    setProgress(0.0);

    // The download goes to a temporary file beside the model and replaces it in
    // one step only once it passed every check; the old model stays till then.
    const QString folder = paths::modelsRoot();
    if (!QDir().mkpath(folder)) {
        setProgress(std::nullopt);
        setError(strings::speech::saveFailed(harklog::strings::common::folderCreateFailed));
        return;
    }
    auto file = std::make_unique<QSaveFile>(folder + u'/' + installedModelName);
    if (!file->open(QIODevice::WriteOnly)) {
        setProgress(std::nullopt);
        setError(strings::speech::saveFailed(strings::speech::fileNotWritten));
        return;
    }
    m_file = std::move(file);
    m_written = 0;
    m_head.clear();
    m_writeFailed = false;

    QNetworkRequest request(m_source);
    http::applyPolicy(request, http::Redirects::Safe);
    QNetworkReply *reply = http::manager().get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == m_reply)
            setProgress(total >= 1 ? double(received) / double(total) : 0.0);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void WhisperModelDownloader::cancel()
{
    stopDownload();
    setProgress(std::nullopt);
}

void WhisperModelDownloader::stopDownload()
{
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr; // its callbacks now change nothing
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset(); // removes the temporary file
    }
}

void WhisperModelDownloader::onReadyRead()
{
    if (!m_file || m_writeFailed)
        return;
    const QByteArray chunk = m_reply->readAll();
    if (m_file->write(chunk) != chunk.size()) {
        // A full disk: stop at once rather than fetch the rest for nothing.
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    m_written += chunk.size();
    if (m_head.size() < ggmlMagic.size())
        m_head += chunk.left(ggmlMagic.size() - m_head.size());
}

void WhisperModelDownloader::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return; // a download that was cancelled or replaced
    // The last bytes are read through m_reply, so it is let go only after them.
    if (!m_writeFailed && reply->bytesAvailable() > 0)
        onReadyRead();
    m_reply = nullptr;
    std::unique_ptr<QSaveFile> file = std::move(m_file);

    // Qt files an HTTP error status under error numbers of its own (302 for a
    // 400): the status the server answered is what the person is told.
    const QNetworkReply::NetworkError networkError = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const bool answeredOk = status >= 200 && status < 300;
    std::optional<QString> outcome;
    if (m_writeFailed) {
        outcome = strings::speech::saveFailed(strings::speech::fileNotWritten);
    } else if (networkError != QNetworkReply::NoError && (!statusAttribute.isValid() || answeredOk)) {
        // No answer at all, or one cut off on the way.
        outcome = strings::speech::downloadFailed(http::transportErrorMessage(networkError));
    } else if (status == 200 && !m_head.startsWith(ggmlMagic)) {
        // An error page or a login form answered with 200 is never installed.
        outcome = strings::speech::downloadNotAModel;
    } else if (status == 200 && m_written > minimumModelBytes) {
        if (!file->commit())
            outcome = strings::speech::saveFailed(strings::speech::fileNotReplaced);
        file.reset();
    } else {
        outcome = strings::speech::downloadFailedStatus(status);
    }
    if (file)
        file->cancelWriting();
    file.reset();

    setError(outcome);
    setProgress(std::nullopt);
    refreshInstalled();
}

void WhisperModelDownloader::setProgress(std::optional<double> progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void WhisperModelDownloader::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

void WhisperModelDownloader::refreshInstalled()
{
    const bool now = whisperModelPath().has_value();
    if (now == m_installed)
        return;
    m_installed = now;
    emit installedChanged();
}

} // namespace harklog
