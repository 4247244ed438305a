/*
 * Implements the two confirmation models behind the Slack and automation sheets.
 * SlackConfirmModel's load checks for the claude tool and reads the webhook URL from the keychain.
 * Without the tool it names one fixed destination; with it, it lists channels and picks a
 * selection through preselect. Its send posts the text to the chosen channel or to the webhook.
 * AutomationConfirmModel starts with every rule checked, setOn toggles them, and its send runs the
 * checked ones. Before each await, both coroutines copy the done callback and hold a QPointer,
 * because the sheet that owns the model may be deleted while they wait.
 */
#include "confirm_model.h"

#include "sheets_strings.h"

#include "common/text.h"
#include "pipeline/claude_runner.h"
#include "platform/keychain/keychain.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/endpoints.h"

#include <QPointer>

namespace harklog {

namespace S = strings::sheets;
using sharing::SlackChannel;

// ---- Slack -------------------------------------------------------------------

SlackConfirmModel::SlackConfirmModel(QString text, SheetDoneFn done, QObject *parent)
    : QObject(parent), m_text(std::move(text)), m_done(std::move(done))
{
}

SlackConfirmModel::~SlackConfirmModel() = default;

// defaultTag is never among these entries, so when the tool is missing selectedIndex returns -1
// even though a destination is selected.
QList<SlackConfirmModel::Destination> SlackConfirmModel::destinations() const
{
    QList<Destination> out;
    if (m_webhookConfigured)
        out.append({webhookTag, S::slackWebhookEntry});
    for (const SlackChannel &c : m_channels)
        out.append({c.id, c.name});
    return out;
}

int SlackConfirmModel::selectedIndex() const
{
    const QList<Destination> all = destinations();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].tag == m_selected)
            return int(i);
    return -1;
}

void SlackConfirmModel::choose(const QString &tag)
{
    // Choosing the current tag again emits nothing, so the sheet does not redraw for it.
    if (tag == m_selected)
        return;
    m_selected = tag;
    emit changed();
}

QString SlackConfirmModel::preselect(const QString &current, const QList<SlackChannel> &channels,
                                     const QString &lastChannel, bool webhookConfigured)
{
    // Example: current "C2" is no longer listed, lastChannel "C1" is listed and the webhook is
    // configured, so the second branch returns "C1" before the webhook is considered.
    const auto listed = [&](const QString &id) {
        return std::any_of(channels.begin(), channels.end(), [&](const SlackChannel &c) { return c.id == id; });
    };
    if (!current.isEmpty() && (current == webhookTag || listed(current)))
        return current;
    if (!lastChannel.isEmpty() && listed(lastChannel))
        return lastChannel;
    if (webhookConfigured)
        return webhookTag;
    if (!channels.isEmpty())
        return channels.first().id;
    return {};
}

QCoro::Task<> SlackConfirmModel::load(bool force)
{
    // A load already under way wins; a second call returns at once without signalling.
    if (m_loading)
        co_return;
    // Every await below can outlive the sheet; self turns null if the model is deleted, and
    // members are touched only after checking it.
    QPointer<SlackConfirmModel> self(this);
    m_hasClaude = findClaude().has_value();
    // The busy state is shown only when a channel listing will follow.
    m_loading = m_hasClaude;
    emit changed();
    const QString url = co_await keychain::slackWebhookURLAsync();
    if (!self)
        co_return;
    // The webhook counts as configured only when the URL carries the expected endpoint prefix.
    m_webhookConfigured = url.startsWith(sharing::endpoints().slackWebhookPrefix);
    if (!m_hasClaude) {
        m_label = sharing::slackDestinationLabel(url);
        // With a label, defaultTag makes canSend true, and send then passes no channel to
        // sendToSlack.
        m_selected = m_label ? defaultTag : QString();
        emit changed();
        co_return;
    }
    const Result<QList<SlackChannel>> listed = co_await sharing::loadSlackChannels(force);
    if (!self)
        co_return;
    if (listed) {
        m_channels = listed.value();
        // The current selection goes first, so a reload keeps the user's pick while that channel
        // is still listed.
        m_selected = preselect(m_selected, m_channels, Preferences::instance().string(prefs::slackLastChannel),
                               m_webhookConfigured);
    } else {
        // On failure the previous channel list stays, and choosing the webhook when configured
        // leaves a destination to send to.
        m_error = listed.error().message;
        if (m_webhookConfigured)
            m_selected = webhookTag;
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<> SlackConfirmModel::send()
{
    // canSend needs no send running and a non-empty selection.
    if (!canSend())
        co_return;
    // Set before the first wait, so that a second click finds the button off.
    m_sending = true;
    m_error.clear();
    emit changed();

    // Stays empty for the webhook and default tags, so sendToSlack is called without a channel.
    std::optional<SlackChannel> channel;
    if (m_selected != webhookTag && m_selected != defaultTag)
        for (const SlackChannel &c : m_channels)
            if (c.id == m_selected) {
                channel = c;
                break;
            }
    // The task keeps what it needs: the sheet (and this model) may close meanwhile.
    const SheetDoneFn done = m_done;
    QPointer<SlackConfirmModel> self(this);
    const Result<QString> sent = co_await sharing::sendToSlack(m_text, channel);
    if (sent) {
        // Only a real channel is remembered; sending to the webhook leaves the last channel as it
        // was.
        if (channel)
            Preferences::instance().setValue(prefs::slackLastChannel, channel->id);
        if (done)
            done(sent.value());
        // finished closes the sheet through accept; it is skipped when the model is already gone.
        if (self)
            emit self->finished();
        co_return;
    }
    if (!self) {
        if (done)
            done(sent.error().message);
        co_return;
    }
    // The error is shown and sending is cleared, so the button comes back for a retry.
    m_error = sent.error().message;
    m_sending = false;
    emit changed();
}

// ---- Automation ----------------------------------------------------------------

AutomationConfirmModel::AutomationConfirmModel(QList<AutomationRule> rules, Recording recording, QString summary,
                                               SheetDoneFn done, QObject *parent, RuleSenders senders)
    : QObject(parent), m_rules(std::move(rules)), m_recording(std::move(recording)), m_summary(std::move(summary)),
      m_done(std::move(done)), m_senders(std::move(senders))
{
    // Every rule starts checked, so canSend is true at once when the list is not empty.
    for (const AutomationRule &r : m_rules)
        m_on.insert(r.id);
}

QString AutomationConfirmModel::lead() const
{
    return S::automationLeadOpen + text::bidiIsolated(m_recording.title) + S::automationLeadClose;
}

QString AutomationConfirmModel::destinationsLine(const AutomationRule &rule)
{
    return S::automationDestinations + rule.destinationLabels().join(S::automationLabelSeparator);
}

void AutomationConfirmModel::setOn(const QUuid &id, bool on)
{
    // Ignored while running, and also when the state would not change, so no needless changed
    // signal is sent.
    if (m_running || on == m_on.contains(id))
        return;
    if (on)
        m_on.insert(id);
    else
        m_on.remove(id);
    emit changed();
}

QCoro::Task<> AutomationConfirmModel::send()
{
    if (!canSend())
        co_return;
    m_running = true;
    emit changed();
    QList<AutomationRule> chosen;
    // The rules run in m_rules order, not in the order they were checked.
    for (const AutomationRule &r : m_rules)
        if (m_on.contains(r.id))
            chosen.append(r);
    const SheetDoneFn done = m_done;
    QPointer<AutomationConfirmModel> self(this);
    // After this wait only the locals done, lines and self are used, so a sheet closed meanwhile
    // is no problem for the report.
    const QStringList lines = co_await runRules(chosen, m_recording, m_summary, m_senders);
    if (done)
        done(lines.isEmpty() ? S::automationNothingSent : joinResultLines(lines));
    if (self)
        emit self->finished();
}

} // namespace harklog
