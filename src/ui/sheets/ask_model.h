#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace harklog {

// One stored question and its answer.
struct AskEntry {
    QString q;
    QString a;
    QDateTime at;
    bool operator==(const AskEntry &) const = default;
};

// The stored history, one for the whole program: it says when an answer
// enters it, also one asked from a sheet that has closed since, so that the
// sheet open now shows it at once.
class AskHistory : public QObject {
    Q_OBJECT
public:
    static AskHistory &shared();
    // Read from the preferences on every call, newest first.
    QList<AskEntry> entries() const;
    // Puts the entry first and keeps the newest 50; false when it cannot be stored.
    bool add(const AskEntry &entry);

signals:
    void changed();

private:
    AskHistory();
};

// The ask sheet: the question, the running ask, the answer or error, and the
// stored history (newest first). An answer that arrives after the sheet has
// closed still enters the history.
class AskModel : public QObject {
    Q_OBJECT
public:
    static constexpr int storedLimit = 50;
    static constexpr int shownLimit = 20;
    using AskFn = std::function<QCoro::Task<Result<QString>>(QString)>;

    // `askFn` answers a question; the program's ask over the library by default.
    explicit AskModel(QObject *parent = nullptr, AskFn askFn = {});

    // The stored history: a JSON array of {"q","a","at"} objects, "at" in
    // seconds since 2001-01-01 UTC. Anything else reads as empty.
    static QList<AskEntry> decodeHistory(const QByteArray &bytes);
    static std::optional<QByteArray> encodeHistory(const QList<AskEntry> &entries);
    // Read from the preferences on every call.
    static QList<AskEntry> history();
    // The newest entries the sheet lists.
    static QList<AskEntry> shownHistory();

    QString question() const { return m_question; }
    void setQuestion(const QString &question);
    QString answer() const { return m_answer; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    // Not while an ask runs, and not for a question of only blanks and line breaks.
    bool canAsk() const;

    // Asks the current question as it stands (untrimmed).
    QCoro::Task<> ask();
    // Takes the question left under "askPrefill" (removing it) and asks it.
    QCoro::Task<> askPrefill();
    // Shows a history entry again without asking.
    void choose(const AskEntry &entry);

signals:
    void changed();

private:
    AskFn m_askFn;
    QString m_question;
    QString m_answer;
    QString m_error;
    bool m_busy = false;
};

} // namespace harklog
