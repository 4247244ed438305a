#pragma once

#include <QAbstractListModel>
#include <QDateTime>

#include "library/recording.h"

#include <optional>

namespace harklog {

class SidebarModel;

// The sidebar's sections as one flat list for a list view: a header row per
// section followed by its recordings. Row texts are made when a row is
// shown, not for the whole list.
class RecordingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "header" or "recording"
        IdRole,
        SubtitleRole,
        SymbolRole,
    };

    explicit RecordingListModel(SidebarModel &sidebar, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a recording; -1 when it is not listed.
    int rowOf(const QString &id) const;
    bool isHeader(int row) const;

private:
    void rebuild();
    QString subtitle(int row, const Recording &recording) const;

    struct Row {
        int section;
        int item; // -1 for the section's header
    };
    SidebarModel &m_sidebar;
    QList<Row> m_rows;
    mutable QHash<QString, int> m_rowById;
    QDateTime m_now; // of the last rebuild, for the rows' day texts
    // Subtitles as rows are first shown (formatting dates is slow to do on every paint).
    mutable QList<QString> m_subtitles;
};

} // namespace harklog
