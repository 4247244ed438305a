/*
 * Runs the page's summary flows. Each builds the prompt from the template chosen at the start, the
 * transcript and the page context. The answer comes either from runClaude or summarizeWithMail, or
 * from services.summarizeLocally. storeAnswer writes it under that same template, and afterSummary
 * then awaits autoTag and runAutomation in that order. The busy hold lasts through all of this,
 * and progress, timings and errors go to setStatus. openInAIApp is synchronous: it copies the
 * prompt and opens the app's URL.
 */
#include "summary_flows.h"

#include "automation_flow.h"
#include "detail_model.h"
#include "detail_strings.h"

#include "library/summary_names.h"
#include "pipeline/ask.h"
#include "pipeline/claude_runner.h"
#include "pipeline/summary_templates.h"
#include "platform/desktop/desktop.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/mail.h"

#include <QPointer>

namespace harklog::flows {

namespace str = strings::detail;

QString pagePromptContext(const DetailModel &model)
{
    return promptContext(model.recording(), model.slides(), model.memo());
}

namespace {

// Writes the answer under the template the flow started with; shows it only
// while that template is still the chosen one. False when nothing was written.
bool storeAnswer(DetailModel &model, const QString &templateName, const QString &answer, const QString &failPrefix)
{
    // When this check fails, nothing is written and no status is set.
    if (!stillInLibrary(model))
        return false;
    const auto written = model.recording().writeText(summaryFileName(templateName), answer);
    if (!written) {
        model.setStatus(failPrefix + written.error().message);
        return false;
    }
    // The template is read again here. If the user switched templates during the run, the file is
    // still written, but the page keeps showing the other template's summary.
    if (DetailModel::templateName() == templateName) {
        model.setSummary(answer);
        model.setTab(DetailModel::SummaryTab);
    }
    return true;
}

QCoro::Task<> afterSummary(std::shared_ptr<DetailModel> model, QString answer, FlowServices services)
{
    // Tags come first and automation second, each awaited before the next, with the same answer.
    co_await autoTag(model, false, answer, services);
    co_await runAutomation(model, answer, services);
}

} // namespace

QCoro::Task<> summarizeWithClaude(std::shared_ptr<DetailModel> model, FlowServices services)
{
    // The hold lasts until afterSummary has finished too, since that is awaited before the
    // coroutine returns.
    auto busy = model->holdBusy();
    model->setStatus(str::claudeSummarizing);
    const double started = services.clock();
    const QString templateName = DetailModel::templateName();
    const QString prompt = buildSummaryPrompt(templateName, model->transcript(), pagePromptContext(*model));
    const QStringList addresses = sharing::emailAddresses(model->recording());

    // Starts as a valid empty value, so either branch can assign its awaited result.
    Result<QString> answer = QString();
    // Mail is read only when the preference is on and the recording has addresses; otherwise the
    // plain run is used.
    if (Preferences::instance().boolean(prefs::useMail, prefs::useMailDefault) && !addresses.isEmpty()) {
        model->setStatus(str::claudeSummarizingWithMail);
        answer = co_await summarizeWithMail(prompt, addresses);
    } else {
        answer = co_await runClaude(prompt, QStringList(), QStringLiteral("sonnet"));
    }
    if (!answer) {
        // The bare error message is shown, with no prefix, unlike the local flow.
        model->setStatus(answer.error().message);
        co_return;
    }
    // The empty prefix makes a write error show as its bare message.
    if (!storeAnswer(*model, templateName, answer.value(), QString()))
        co_return;
    model->setStatus(str::claudeSummarized(services.clock() - started));
    co_await afterSummary(model, answer.value(), services);
}

QCoro::Task<> summarizeOnMac(std::shared_ptr<DetailModel> model, FlowServices services)
{
    auto busy = model->holdBusy();
    const double started = services.clock();
    const QString templateName = DetailModel::templateName();
    // The progress callback holds a QPointer instead of the shared_ptr. It does not keep the model
    // alive, and it skips updates once the model is gone.
    const QPointer<DetailModel> target(model.get());
    auto progress = [target](QString text) {
        if (target)
            target->setStatus(text);
    };
    const auto answer = co_await services.summarizeLocally(model->transcript(), templateName,
                                                           pagePromptContext(*model), progress);
    if (!answer) {
        model->setStatus(str::summarizeFailedPrefix + answer.error().message);
        co_return;
    }
    if (!storeAnswer(*model, templateName, answer.value(), str::summarizeFailedPrefix))
        co_return;
    model->setStatus(str::summarized(services.clock() - started));
    co_await afterSummary(model, answer.value(), services);
}

void openInAIApp(DetailModel &model, const AIApp &app)
{
    // The prompt is built the same way as in the flows, with the currently chosen template.
    desktop::copyText(
        buildSummaryPrompt(DetailModel::templateName(), model.transcript(), pagePromptContext(model)));
    model.setStatus(str::copiedPromptOpen + app.name + str::copiedPromptClose);
    desktop::openUrl(app.url);
}

} // namespace harklog::flows
