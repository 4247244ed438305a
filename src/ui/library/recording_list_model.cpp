/*
 * Flattens the sidebar's sections into list rows and serves their roles. rebuild() runs on every
 * sectionsChanged and resets the model. Each section adds a header row (item -1) followed by one
 * row per recording, and the id index and subtitle cache are emptied. Both are then filled lazily:
 * the index on the first rowOf call, each subtitle the first time its row's data is asked for.
 */
#include "recording_list_model.h"
#include "sidebar_model.h"

#include "common/text.h"

namespace harklog {

RecordingListModel::RecordingListModel(SidebarModel &sidebar, QObject *parent)
    : QAbstractListModel(parent), m_sidebar(sidebar)
{
    connect(&m_sidebar, &SidebarModel::sectionsChanged, this, &RecordingListModel::rebuild);
    rebuild();
}

void RecordingListModel::rebuild()
{
    // A full reset, so views drop every row and index at once.
    beginResetModel();
    m_rows.clear();
    m_rowById.clear();
    // Captured once, so every subtitle until the next rebuild is formatted against the same
    // moment.
    m_now = m_sidebar.now();
    const QList<SidebarSection> &sections = m_sidebar.sections();
    for (int s = 0; s < sections.size(); ++s) {
        // Sections of sizes 2 and 1 give rows (0,-1) (0,0) (0,1) (1,-1) (1,0).
        m_rows.append(Row{s, -1});
        for (int i = 0; i < sections[s].items.size(); ++i)
            m_rows.append(Row{s, i});
    }
    // Null strings mark subtitles not yet formatted; subtitle() tests isNull, so a formatted empty
    // text would still count as cached.
    m_subtitles = QList<QString>(m_rows.size());
    endResetModel();
}

int RecordingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool RecordingListModel::isHeader(int row) const
{
    // Out-of-range rows count as not headers.
    return row >= 0 && row < m_rows.size() && m_rows[row].item < 0;
}

int RecordingListModel::rowOf(const QString &id) const
{
    // Made when first asked: a start without a selection never needs it.
    if (m_rowById.isEmpty() && !m_rows.isEmpty()) {
        const QList<SidebarSection> &sections = m_sidebar.sections();
        m_rowById.reserve(m_rows.size());
        for (int row = 0; row < m_rows.size(); ++row)
            if (m_rows[row].item >= 0)
                m_rowById.insert(sections[m_rows[row].section].items[m_rows[row].item].id, row);
    }
    return m_rowById.value(id, -1);
}

Qt::ItemFlags RecordingListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A day's header is a label: the arrow keys pass over it.
    return isHeader(index.row()) ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString RecordingListModel::subtitle(int row, const Recording &recording) const
{
    // A reference into the mutable cache, so the first formatting is stored for later calls.
    QString &text = m_subtitles[row];
    if (text.isNull())
        text = SidebarModel::rowSubtitle(recording, m_now);
    return text;
}

QVariant RecordingListModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end return an empty QVariant instead of indexing out of bounds.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row row = m_rows[index.row()];
    const SidebarSection &section = m_sidebar.sections()[row.section];
    if (row.item < 0) {
        switch (role) {
        case KindRole: return QStringLiteral("header");
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return section.title;
        default: return {};
        }
    }
    const Recording &r = section.items[row.item];
    switch (role) {
    case KindRole: return QStringLiteral("recording");
    case IdRole: return r.id;
    case Qt::DisplayRole: return SidebarModel::rowTitle(r);
    case SubtitleRole: return subtitle(index.row(), r);
    case SymbolRole: return SidebarModel::rowSymbol(r);
    // The spoken text is the bidi-isolated title, a space and the cached subtitle.
    case Qt::AccessibleTextRole: return text::bidiIsolated(SidebarModel::rowTitle(r)) + u' ' + subtitle(index.row(), r);
    default: return {};
    }
}

} // namespace harklog
