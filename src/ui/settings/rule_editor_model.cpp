/*
 * Keeps the rule list, the selected rule's id and a save callback. Selection is held by id, not
 * row, so currentRow searches for it each time and gives -1 once that id is gone. addRule and
 * removeSelectedRule, and edit when a field really changes, each update the list inside the
 * matching Qt row notification and then pass the whole list to the save callback. selectRow is how
 * a view reports its current row; it is ignored while a removal runs.
 */
#include "rule_editor_model.h"

#include "sharing/automation_store.h"

namespace harklog {

RuleEditorModel::RuleEditorModel(QList<AutomationRule> rules, SaveFn save, QObject *parent)
    : QAbstractListModel(parent), m_rules(std::move(rules)), m_save(std::move(save))
{
}

RuleEditorModel *RuleEditorModel::fromPreferences(QObject *parent)
{
    // The rules are read once here; after that automation::save receives the full list on each
    // change.
    return new RuleEditorModel(automation::load(), &automation::save, parent);
}

int RuleEditorModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rules.size());
}

QVariant RuleEditorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rules.size())
        return {};
    const AutomationRule &r = m_rules[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return r.name;
    case IdRole:
        return r.id;
    // Inverted: a rule with enabled false reports true here.
    case PausedRole:
        return !r.enabled;
    default:
        return {};
    }
}

int RuleEditorModel::currentRow() const
{
    if (!m_selected)
        return -1;
    // First match wins, so if two rules shared an id the later one could never be current.
    for (qsizetype i = 0; i < m_rules.size(); ++i)
        if (m_rules[i].id == *m_selected)
            return int(i);
    return -1;
}

const AutomationRule *RuleEditorModel::current() const
{
    const int row = currentRow();
    return row < 0 ? nullptr : &m_rules[row];
}

void RuleEditorModel::select(std::optional<QUuid> id)
{
    // Selecting the same id again, or clearing twice, emits nothing.
    if (id == m_selected)
        return;
    m_selected = id;
    emit selectionChanged();
}

void RuleEditorModel::selectRow(int row)
{
    if (m_removing)
        return; // the view following the removal, not the user
    // Any out-of-range row, including -1 from an invalid index, clears the selection.
    if (row < 0 || row >= m_rules.size())
        select(std::nullopt);
    else
        select(m_rules[row].id);
}

void RuleEditorModel::addRule()
{
    const AutomationRule rule = AutomationRule::make();
    // With three rules the new one goes in at row 3.
    const int row = int(m_rules.size());
    beginInsertRows({}, row, row);
    m_rules.append(rule);
    endInsertRows();
    select(rule.id);
    m_save(m_rules);
}

void RuleEditorModel::removeSelectedRule()
{
    if (!m_selected)
        return;
    // One row, found once: while it goes, a list view moves its current row up
    // and reports that back as a selection, which must not become the next
    // rule to remove.
    const int row = currentRow();
    if (row >= 0) {
        m_removing = true;
        beginRemoveRows({}, row, row);
        m_rules.removeAt(row);
        endRemoveRows();
        m_removing = false;
    }
    // The selection is cleared and the list saved even when the id matched no row.
    m_selected.reset();
    emit selectionChanged();
    m_save(m_rules);
}

void RuleEditorModel::edit(const std::function<void(AutomationRule &)> &change)
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Works on a copy, so an edit that changes nothing sends no signal and stores nothing.
    AutomationRule edited = m_rules[row];
    change(edited);
    edited.id = m_rules[row].id; // the form edits fields, never which rule it is
    if (edited == m_rules[row])
        return;
    m_rules[row] = edited;
    emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::AccessibleTextRole, PausedRole});
    m_save(m_rules);
}

} // namespace harklog
