#pragma once

#include "library/recording.h"
#include "sharing/automation_rule.h"
#include "sharing/rule_runner.h"
#include "sharing/slack.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace harklog {

// Receives a sheet's result line for the caller's status line.
using SheetDoneFn = std::function<void(QString)>;

// The Slack confirmation: lists the destinations, keeps the chosen one and
// sends the message there. A send that is under way when the sheet closes
// still finishes and reports through `done` (a failure too, since no sheet is
// left to show it).
class SlackConfirmModel : public QObject {
    Q_OBJECT
public:
    static inline const QString webhookTag = QStringLiteral("webhook");
    static inline const QString defaultTag = QStringLiteral("default");

    struct Destination {
        QString tag;
        QString text;
    };

    SlackConfirmModel(QString text, SheetDoneFn done, QObject *parent = nullptr);
    ~SlackConfirmModel() override;

    QString text() const { return m_text; }
    // Whether the `claude` tool was found by the last load; it offers the channel picker.
    bool hasClaude() const { return m_hasClaude; }
    // Without the tool: how the configured destination is named, if any.
    std::optional<QString> destinationLabel() const { return m_label; }
    // The picker's entries: the webhook when configured, then the listed channels.
    QList<Destination> destinations() const;
    // The selection's place among destinations(); -1 for none.
    int selectedIndex() const;
    QString selected() const { return m_selected; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    QString error() const { return m_error; }
    bool canSend() const { return !m_sending && !m_selected.isEmpty(); }

    // The user's choice in the picker.
    void choose(const QString &tag);

    // Lists the destinations and picks the selection (from the cache unless `force`).
    QCoro::Task<> load(bool force);
    // Sends to the selected destination; does nothing while it cannot.
    QCoro::Task<> send();

    // The selection after a listing: the current one while it is still
    // offered, else the channel last sent to, the webhook, the first channel, none.
    static QString preselect(const QString &current, const QList<sharing::SlackChannel> &channels,
                             const QString &lastChannel, bool webhookConfigured);

signals:
    void changed();
    // The send succeeded: the sheet closes.
    void finished();

private:
    QString m_text;
    SheetDoneFn m_done;
    bool m_hasClaude = false;
    bool m_webhookConfigured = false;
    std::optional<QString> m_label;
    QList<sharing::SlackChannel> m_channels;
    QString m_selected;
    bool m_loading = false;
    bool m_sending = false;
    QString m_error;
};

// The automation confirmation: the matched rules that ask first, all checked
// at the start; runs the checked ones one after the other.
class AutomationConfirmModel : public QObject {
    Q_OBJECT
public:
    AutomationConfirmModel(QList<AutomationRule> rules, Recording recording, QString summary, SheetDoneFn done,
                           QObject *parent = nullptr, RuleSenders senders = defaultRuleSenders());

    const QList<AutomationRule> &rules() const { return m_rules; }
    QString lead() const;
    static QString destinationsLine(const AutomationRule &rule);

    bool isOn(const QUuid &id) const { return m_on.contains(id); }
    void setOn(const QUuid &id, bool on);
    bool running() const { return m_running; }
    bool canSend() const { return !m_running && !m_on.isEmpty(); }

    // Runs the checked rules in their order and reports their lines joined.
    QCoro::Task<> send();

signals:
    void changed();
    void finished();

private:
    QList<AutomationRule> m_rules;
    Recording m_recording;
    QString m_summary;
    SheetDoneFn m_done;
    RuleSenders m_senders;
    QSet<QUuid> m_on;
    bool m_running = false;
};

} // namespace harklog
