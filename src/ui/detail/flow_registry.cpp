/*
 * Keeps one shared DetailModel per recording id through weak pointers and counts the flows running
 * on each. model() returns the live model or makes one, and start() raises the counts and hands
 * the flow to the run() coroutine. When the flow ends, run() calls finished(), but only if the
 * registry still exists; finished() lowers the counts, clears the model's content flag after its
 * last content flow and drops the entry at zero. flowsChanged(id) is emitted after each start and
 * each finish.
 */
#include "flow_registry.h"
#include "detail_model.h"

#include <QPointer>

namespace harklog {

FlowRegistry::FlowRegistry(Library &library, QObject *parent) : QObject(parent), m_library(library) {}

FlowRegistry::~FlowRegistry() = default;

std::shared_ptr<DetailModel> FlowRegistry::find(const QString &id) const
{
    // value() gives an empty weak_ptr for an unknown id and lock() gives null once the last holder
    // let go, so both cases return null.
    return m_models.value(id).lock();
}

std::shared_ptr<DetailModel> FlowRegistry::model(const QString &id)
{
    if (auto live = find(id))
        return live;
    // The registry parents every model, so none outlives it; the last holder
    // lets it go through the event loop, never from inside one of its own signals.
    auto *made = new DetailModel(m_library, id, this);
    // The deleter ignores its raw pointer and goes through the QPointer, so a model already
    // deleted along with the registry is not deleted twice.
    std::shared_ptr<DetailModel> model(made, [guard = QPointer<DetailModel>(made)](DetailModel *) {
        if (guard)
            guard->deleteLater();
    });
    const std::weak_ptr<DetailModel> weak = model;
    // Only a weak pointer is captured, so this connection never keeps the model alive.
    connect(made, &DetailModel::transcriptionWanted, this, [this, weak] {
        if (auto m = weak.lock(); m && m_autoTranscription)
            start(m, Kind::Content, m_autoTranscription);
    });
    // Overwrites an expired entry left under the same id.
    m_models.insert(id, model);
    return model;
}

bool FlowRegistry::contentFlowRunning(const QString &id) const
{
    return m_running.value(id).content > 0;
}

int FlowRegistry::runningFlows(const QString &id) const
{
    return m_running.value(id).all;
}

bool FlowRegistry::start(const std::shared_ptr<DetailModel> &model, Kind kind, Flow flow)
{
    if (!model || !flow)
        return false;
    const QString id = model->id();
    Running &running = m_running[id];
    // Side flows are never refused here.
    if (kind == Kind::Content && running.content > 0)
        return false;
    ++running.all;
    if (kind == Kind::Content) {
        ++running.content;
        model->setContentFlowRunning(true);
    }
    // Emitted before run(), so listeners see this flow counted before any finish it may reach
    // without suspending.
    emit flowsChanged(id);
    // Runs eagerly up to its first suspension; the task object may go.
    run(QPointer<FlowRegistry>(this), model, kind, std::move(flow));
    return true;
}

QCoro::Task<> FlowRegistry::run(QPointer<FlowRegistry> registry, std::shared_ptr<DetailModel> model, Kind kind,
                                Flow flow)
{
    const QString id = model->id();
    // The model held in this frame keeps it alive until the flow ends, even after its page let it
    // go.
    co_await flow(model);
    // A registry destroyed while the flow was suspended is not touched.
    if (registry)
        registry->finished(id, kind);
}

void FlowRegistry::finished(const QString &id, Kind kind)
{
    auto it = m_running.find(id);
    if (it == m_running.end())
        return;
    --it->all;
    if (kind == Kind::Content) {
        --it->content;
        // The flag clears only when no content flow is left, for example when the count goes from
        // 1 to 0.
        if (it->content <= 0) {
            if (auto model = find(id))
                model->setContentFlowRunning(false);
        }
    }
    // An erased entry reads as zero again through value() in contentFlowRunning() and
    // runningFlows().
    if (it->all <= 0)
        m_running.erase(it);
    emit flowsChanged(id);
}

} // namespace harklog
