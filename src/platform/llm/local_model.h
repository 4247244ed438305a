#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

namespace harklog::llm {

enum class Availability {
    Unknown,     // not asked yet
    Available,
    NotLoopback, // the address points off this machine: never contacted
    NoServer,    // no address set, or nothing answers there
    NoModel,     // the server lists no model, or not the chosen one
    Other,       // any other answer
};

// True for http(s) addresses whose host is "localhost" or a loopback IP.
bool isLoopback(const QUrl &url);

// The one client of the local model server. Availability is cached: reading
// it never touches the network; refresh() asks the server in the background
// (and is started again when the preferences change or the answer is old).
// Main thread only.
class LocalModel : public QObject {
    Q_OBJECT
public:
    static LocalModel &instance();

    // The cached state; starts a background refresh when it is older than a
    // minute (or was never asked).
    Availability availability();
    // The model used for answers (after a successful check).
    QString modelName() const { return m_model; }

    // Asks the server now (a refresh already under way is joined).
    QCoro::Task<Availability> check();
    // Starts check() without waiting.
    void refresh();

    // One chat turn in a fresh conversation: the instructions as the system
    // message and the prompt as the user's; the reply's text. Checks the
    // server first when it is not known to be available.
    QCoro::Task<Result<QString>> respond(QString instructions, QString prompt);

signals:
    void availabilityChanged();

private:
    LocalModel();
    QCoro::Task<Availability> probe();
    QUrl endpoint(const QString &path) const;

    Availability m_availability = Availability::Unknown;
    QString m_model;
    QUrl m_base;
    QDateTime m_checkedAt;
    bool m_checking = false;
    int m_generation = 0;
};

} // namespace harklog::llm
