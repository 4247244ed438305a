/*
 * Keeps the question-and-answer history as a compact JSON array in the preferences and asks
 * questions through a replaceable ask function. AskHistory is one shared object that reads and
 * rewrites the history key and emits changed whenever that key changes, from any source. AskModel
 * holds the sheet's question, answer, error and busy flag, runs a question, and records each
 * successful answer in that history. askPrefill reloads the preferences and takes a question
 * another program left there, asking it at most once.
 */
#include "ask_model.h"

#include "common/time.h"
#include "pipeline/ask.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <cmath>

namespace harklog {

AskHistory &AskHistory::shared()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends.
    static AskHistory *history = new AskHistory;
    return *history;
}

AskHistory::AskHistory()
{
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        if (key == prefs::askHistory)
            emit changed();
    });
}

QList<AskEntry> AskHistory::entries() const
{
    return AskModel::decodeHistory(Preferences::instance().bytes(prefs::askHistory));
}

// The newest entry goes first and the list is cut to storedLimit. If any entry's time cannot be
// encoded, nothing is written and the result is false.
bool AskHistory::add(const AskEntry &entry)
{
    QList<AskEntry> all = entries();
    all.prepend(entry);
    all = all.mid(0, AskModel::storedLimit);
    const std::optional<QByteArray> bytes = AskModel::encodeHistory(all);
    if (!bytes)
        return false;
    Preferences::instance().setValue(prefs::askHistory, *bytes); // announces the change
    return true;
}

AskModel::AskModel(QObject *parent, AskFn askFn) : QObject(parent), m_askFn(std::move(askFn))
{
    // With no ask function given, the model uses harklog::ask.
    if (!m_askFn)
        m_askFn = [](QString question) { return harklog::ask(std::move(question)); };
}

// Decoding is all or nothing: bad JSON, a non-array, or any element lacking a string q, a string a
// and a finite numeric at gives an empty list.
QList<AskEntry> AskModel::decodeHistory(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<AskEntry> out;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QJsonValue q = o.value(QStringLiteral("q"));
        const QJsonValue a = o.value(QStringLiteral("a"));
        const QJsonValue at = o.value(QStringLiteral("at"));
        // toObject on a non-object gives an empty object, so the isObject check can safely come
        // after the lookups.
        if (!v.isObject() || !q.isString() || !a.isString() || !at.isDouble() || !std::isfinite(at.toDouble()))
            return {};
        out.append({q.toString(), a.toString(), timeutil::fromReferenceSeconds(at.toDouble())});
    }
    return out;
}

std::optional<QByteArray> AskModel::encodeHistory(const QList<AskEntry> &entries)
{
    QJsonArray array;
    for (const AskEntry &e : entries) {
        const double at = timeutil::toReferenceSeconds(e.at);
        if (!std::isfinite(at))
            return std::nullopt;
        array.append(QJsonObject{{QStringLiteral("q"), e.q}, {QStringLiteral("a"), e.a}, {QStringLiteral("at"), at}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<AskEntry> AskModel::history()
{
    return AskHistory::shared().entries();
}

QList<AskEntry> AskModel::shownHistory()
{
    return history().mid(0, shownLimit);
}

void AskModel::setQuestion(const QString &question)
{
    if (question == m_question)
        return;
    m_question = question;
    emit changed();
}

bool AskModel::canAsk() const
{
    return !m_busy && !m_question.trimmed().isEmpty();
}

// Does nothing unless canAsk holds, so a second call while busy is ignored. Clearing the old
// answer and error and emitting changed lets the sheet show the busy state at once.
QCoro::Task<> AskModel::ask()
{
    if (!canAsk())
        co_return;
    m_busy = true;
    m_error.clear();
    m_answer.clear();
    emit changed();
    // The question and the ask function are copied before the suspension, because the model may be
    // destroyed while the answer is awaited.
    const QString question = m_question;
    const AskFn askFn = m_askFn;
    QPointer<AskModel> self(this);
    const Result<QString> answered = co_await askFn(question);
    // Stored whether or not the sheet is still open.
    if (answered)
        AskHistory::shared().add({question, answered.value(), QDateTime::currentDateTimeUtc()});
    // After the await, self is null if the model was destroyed, and no member is touched.
    if (!self)
        co_return;
    if (answered)
        m_answer = answered.value();
    else
        m_error = answered.error().message;
    m_busy = false;
    emit changed();
}

QCoro::Task<> AskModel::askPrefill()
{
    Preferences &p = Preferences::instance();
    // The key is put there by other programs: read the file as it is now.
    p.reload();
    // With no prefill key nothing changes. When the model is busy, the key is still removed but no
    // question is asked.
    if (!p.contains(prefs::askPrefill))
        co_return;
    const QString prefill = p.string(prefs::askPrefill);
    // Removed before asking, so that it is asked once; an empty one is only removed.
    p.remove(prefs::askPrefill);
    if (prefill.trimmed().isEmpty() || m_busy)
        co_return;
    setQuestion(prefill);
    co_await ask();
}

// Shows a past entry by setting both texts directly and always emits changed, even when they are
// unchanged.
void AskModel::choose(const AskEntry &entry)
{
    m_question = entry.q;
    m_answer = entry.a;
    emit changed();
}

} // namespace harklog
