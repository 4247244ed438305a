#include "speech_engine.h"

#include "speech_strings.h"
#include "transcript_builder.h"
#include "whisper_model.h"
#include "whisper_transcribe.h"

#include "common/text.h"
#include "platform/audio/audio_decode.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/whisper/whisper_api.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

namespace harklog::speech_engine {

namespace {

Q_GLOBAL_STATIC(QThreadPool, g_pool)

const QString japanese = QStringLiteral("ja-JP");

// Hands a text to `progress` on the main thread, in the order posted.
void postProgress(const ProgressFn &progress, const QString &text)
{
    if (!progress)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [progress, text] { progress(text); }, Qt::QueuedConnection);
}

// The line the page shows while whisper works on this file: a track's own line
// for a track of a two-track recording, else whisper's line with the model.
QString whisperUsualText(const QString &path, const QString &modelPath)
{
    const QString name = QFileInfo(path).fileName();
    if (name == transcript::systemTrack)
        return strings::speech::transcribingOther;
    if (name == transcript::micTrack)
        return strings::speech::transcribingSelf;
    QString label = QFileInfo(modelPath).fileName();
    label.remove(QStringLiteral("ggml-"));
    label.remove(QStringLiteral(".bin"));
    return strings::speech::whisperRunning(label);
}

} // namespace

QThreadPool &speechPool()
{
    return *g_pool;
}

Error makeError(const QString &message)
{
    return Error{domains::quorvix, 1, message};
}

QString japaneseUnsupportedMessage()
{
    // Without whisper in the build, the model download cannot help: say where whisper comes from.
    return whisper::available() ? strings::speech::japaneseUnsupported
                                : strings::speech::japaneseUnsupportedGetWhisper;
}

QString chooseMethod(const QString &setting, bool whisperUsable, bool platformHasJapanese)
{
    // Keeping the platform engine where it has no Japanese would fail every
    // recording on a machine that can transcribe it.
    if (whisperUsable && (setting == prefs::sttMethodWhisper || !platformHasJapanese))
        return prefs::sttMethodWhisper;
    return prefs::sttMethodPlatform;
}

QString effectiveSTTMethod()
{
    const bool whisperUsable = whisper::available() && whisperModelPath();
    return chooseMethod(Preferences::instance().string(prefs::sttMethod, prefs::sttMethodDefault), whisperUsable,
                        !speech::modelFolder(japanese).isEmpty());
}

QCoro::Task<Result<TranscriptSegments>> transcribe(QString path, ProgressFn progress)
{
    if (effectiveSTTMethod() == prefs::sttMethodWhisper) {
        const QString usual = whisperUsualText(path, whisperModelPath().value_or(QString()));
        co_return co_await whisperTranscribe(path, progress, usual);
    }
    co_return co_await recognizeWithPlatform(path, japanese, progress);
}

QCoro::Task<Result<TranscriptSegments>> recognizeWithPlatform(QString path, QString language, ProgressFn progress)
{
    const QString modelDir = speech::modelFolder(language);
    if (modelDir.isEmpty())
        co_return makeError(japaneseUnsupportedMessage());

    // The models ship with the system: there is nothing to install first.
    QFuture<Result<TranscriptSegments>> work = QtConcurrent::run(&speechPool(), [path, modelDir, progress]() -> Result<TranscriptSegments> {
        // A few minutes at a time: the memory taken does not grow with the length.
        audio::SpeechWindows windows;
        if (const audio::DecodeStatus opened = windows.open(path); opened != audio::DecodeStatus::Ok)
            return makeError(audioErrorMessage(opened));
        // The length the file states, for the percentages; none when it states none.
        const double duration = windows.statedSeconds();
        TranscriptSegments segments;
        const auto status = speech::recognize(
            modelDir,
            [&windows](QList<float> &samples) {
                qsizetype start = 0;
                return windows.next(samples, start);
            },
            [&](const speech::Utterance &utterance) {
                const QString text = text::trimmedBlanks(utterance.text, true);
                if (!text.isEmpty())
                    segments.append({utterance.start, text});
                if (duration > 0 && std::isfinite(utterance.end)) {
                    const int percent = static_cast<int>(std::min(99.0, std::floor(utterance.end / duration * 100.0)));
                    postProgress(progress, strings::speech::recognising(std::max(0, percent)));
                }
            });
        if (windows.status() != audio::DecodeStatus::Ok)
            return makeError(audioErrorMessage(windows.status()));
        if (status == speech::RecognizeStatus::Unsupported)
            return makeError(japaneseUnsupportedMessage());
        if (status != speech::RecognizeStatus::Ok)
            return makeError(strings::speech::recogniserFailed);
        return segments;
    });
    co_return co_await work;
}

} // namespace harklog::speech_engine
