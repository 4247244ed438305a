/*
 * Runs the transcription of one recording as a coroutine and, for automatic runs, may chain into a
 * summary. transcribe() holds the model busy and takes either the two-track path or the single
 * audio file. It then writes transcript.txt, tells the library, updates the model and status, and
 * releases busy before any summary step. A failure at any stage ends the run with a status line
 * made of the failure prefix and the error message.
 */
#include "transcription_flow.h"

#include "detail_model.h"
#include "detail_strings.h"
#include "summary_flows.h"

#include "common/text.h"
#include "library/library.h"
#include "pipeline/speech_engine.h"
#include "pipeline/speech_strings.h"
#include "pipeline/summary_context.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QFileInfo>
#include <QPointer>

namespace harklog::flows {

namespace str = strings::detail;

QString whisperModelLabel(const std::optional<QString> &modelPath)
{
    // No model path gives an empty label.
    if (!modelPath)
        return {};
    QString name = QFileInfo(*modelPath).fileName();
    // remove() drops every occurrence, not only a leading prefix or trailing extension:
    // "ggml-base.bin" gives "base".
    name.remove(QStringLiteral("ggml-"));
    name.remove(QStringLiteral(".bin"));
    return name;
}

static QString engineName(const FlowServices &services)
{
    return services.sttMethod() == prefs::sttMethodWhisper ? str::engineWhisper : str::enginePlatform;
}

QCoro::Task<> transcribe(std::shared_ptr<DetailModel> model, bool automatic, FlowServices services)
{
    // Held until release() below; the early returns leave the hold to the end of the coroutine.
    auto busy = model->holdBusy();
    model->setStatus(str::transcribing);
    const double started = services.clock();
    // The recording is copied at the start, so later changes to the model's recording do not
    // affect this run.
    const Recording rec = model->recording();
    // The progress callback holds a QPointer instead of the shared_ptr, so it neither keeps the
    // model alive nor touches it after it is destroyed.
    const QPointer<DetailModel> target(model.get());
    ProgressFn progress = [target](const QString &text) {
        if (target)
            target->setStatus(text);
    };

    // Starts as a success holding an empty string; every branch below replaces it.
    Result<QString> text = QString();
    if (rec.tracks) {
        text = co_await transcript::transcribeTracks(rec, progress, services.transcriber);
    } else if (const std::optional<QString> audio = rec.audioFile(rec.audioName); !audio) {
        text = speech_engine::makeError(strings::speech::audioOpenFailed);
    } else {
        if (services.sttMethod() == prefs::sttMethodWhisper)
            model->setStatus(strings::speech::whisperRunning(whisperModelLabel(services.whisperModel())));
        const auto segments = co_await services.transcriber(*audio, progress);
        // Segments are joined into paragraphs; a segment error is carried over as the result's
        // error.
        if (segments)
            text = transcript::paragraphs(segments.value());
        else
            text = segments.error();
    }
    if (!text) {
        model->setStatus(str::transcribeFailedPrefix + text.error().message);
        co_return;
    }
    // Sent to the Trash meanwhile: nothing is written, nothing follows.
    if (!stillInLibrary(*model))
        co_return;
    if (const auto written = rec.writeText(QStringLiteral("transcript.txt"), text.value());
        !written) {
        model->setStatus(str::transcribeFailedPrefix + written.error().message);
        co_return;
    }
    emit model->library().textsChanged(model->id());
    model->setTranscript(text.value());
    model->setStatus(str::transcribed(engineName(services), services.clock() - started));
    busy.release();

    // Read before any summary runs, so a summary made below cannot change the tab decision.
    const bool noSummary = model->summary().isEmpty();
    auto &settings = Preferences::instance();
    // A silent meeting gets no automatic summary: there is nothing to summarise or send.
    if (automatic && noSummary && settings.boolean(prefs::autoSummarize, prefs::autoSummarizeDefault) && !text.value().trimmed().isEmpty()) {
        // The preferred engine is resolved against what is present: whether Claude was found and
        // whether the local model is available. Any other result falls through to the tab step.
        const QString engine = effectiveSummaryEngine(
            settings.string(prefs::sumEngine, prefs::sumEngineDefault), services.claudeFound,
            [&services] { return !services.localModelUnavailable().has_value(); });
        if (engine == prefs::sumEngineClaude) {
            co_await summarizeWithClaude(model, services);
            co_return;
        }
        if (engine == prefs::sumEngineLocal) {
            co_await summarizeOnMac(model, services);
            co_return;
        }
    }
    // Reached when no automatic summary ran: a recording still without a summary switches to the
    // transcript tab.
    if (noSummary)
        model->setTab(DetailModel::TranscriptTab);
}

} // namespace harklog::flows
