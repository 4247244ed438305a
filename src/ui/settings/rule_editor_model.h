#pragma once

#include "sharing/automation_rule.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace harklog {

// The automation rules as the editor shows them: one row per rule in stored
// order (its name; whether it is switched off), the selected rule, and the
// edits. Every change of the list is stored at once, before the next change.
class RuleEditorModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PausedRole };
    using SaveFn = std::function<void(const QList<AutomationRule> &)>;

    // Works on `rules` and hands every changed list to `save`.
    RuleEditorModel(QList<AutomationRule> rules, SaveFn save, QObject *parent = nullptr);
    // The stored rules, stored again on every change.
    static RuleEditorModel *fromPreferences(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<AutomationRule> &rules() const { return m_rules; }

    std::optional<QUuid> selected() const { return m_selected; }
    // The row of the rule being edited; -1 when none is.
    int currentRow() const;
    // The rule being edited: the first one with the selected id.
    const AutomationRule *current() const;
    void select(std::optional<QUuid> id);
    void selectRow(int row);

    // A new rule with its own id and the default values, placed last and selected.
    void addRule();
    bool canRemove() const { return m_selected.has_value(); }
    // Removes the selected rule without asking and clears the selection.
    void removeSelectedRule();
    // Changes the rule being edited; nothing without one.
    void edit(const std::function<void(AutomationRule &)> &change);

signals:
    void selectionChanged();

private:
    QList<AutomationRule> m_rules;
    SaveFn m_save;
    std::optional<QUuid> m_selected;
    bool m_removing = false;
};

} // namespace harklog
