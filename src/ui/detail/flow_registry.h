#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace harklog {

class DetailModel;
class Library;

// Hands out the live DetailModel of a recording and runs the page's flows.
// A model lives while a page holds it or a flow runs on it, so a page opened
// again shows the running flow's status, and a flow that outlives its page
// still finishes its writes without touching the page's widgets.
// Lives as long as the application.
class FlowRegistry : public QObject {
    Q_OBJECT
public:
    // A flow: a coroutine over the model it runs on.
    using Flow = std::function<QCoro::Task<>(std::shared_ptr<DetailModel>)>;
    // Content flows (transcription, summaries, AI tagging) exclude each other
    // per recording; side flows (mail draft, sharing) run beside anything.
    enum class Kind { Content, Side };

    explicit FlowRegistry(Library &library, QObject *parent = nullptr);
    ~FlowRegistry() override;

    Library &library() const { return m_library; }

    // The live model of `id`, made when none lives.
    std::shared_ptr<DetailModel> model(const QString &id);
    // The live model of `id`, or null.
    std::shared_ptr<DetailModel> find(const QString &id) const;

    // Starts `flow` on `model` at once. False, and nothing started, for a
    // content flow while another content flow of the same recording runs.
    bool start(const std::shared_ptr<DetailModel> &model, Kind kind, Flow flow);
    bool contentFlowRunning(const QString &id) const;
    int runningFlows(const QString &id) const;

    // The flow a page starts when it finds no transcript (a content flow).
    void setAutoTranscription(Flow flow) { m_autoTranscription = std::move(flow); }

signals:
    void flowsChanged(const QString &id);

private:
    struct Running {
        int content = 0;
        int all = 0;
    };
    static QCoro::Task<> run(QPointer<FlowRegistry> registry, std::shared_ptr<DetailModel> model, Kind kind,
                             Flow flow);
    void finished(const QString &id, Kind kind);

    Library &m_library;
    QHash<QString, std::weak_ptr<DetailModel>> m_models;
    QHash<QString, Running> m_running;
    Flow m_autoTranscription;
};

} // namespace harklog
