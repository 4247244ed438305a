#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace harklog {

class MeetingRecorder;
class RecordingListModel;
class SidebarModel;

// The sidebar column: search field, record button with its clock, folder
// picker, the recordings by day, and the import button. It shows the model
// and reports what the user does; the main window decides.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(SidebarModel &model, MeetingRecorder &recorder, QWidget *parent = nullptr);

    // Selects the recording's row (when it is listed) without reporting it back.
    void setSelection(const std::optional<QString> &id);
    // The shortcut named in the help texts, as the desktop spells keys.
    void setShortcutTexts(const QString &record, const QString &import);

    QLineEdit *searchField() const { return m_search; }

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void recordingSelected(const QString &id);
    void recordClicked();
    void importClicked();

private:
    void updateRecordButton();
    void updateFolderPicker();
    void updateNoResults();
    void restoreSelection();

    SidebarModel &m_model;
    MeetingRecorder &m_recorder;
    RecordingListModel *m_listModel;
    QLineEdit *m_search;
    QToolButton *m_import;
    QPushButton *m_record;
    QComboBox *m_folders;
    QListView *m_list;
    QWidget *m_noResults;
    QLabel *m_noResultsText;
    std::optional<QString> m_selection;
    bool m_restoring = false;
};

} // namespace harklog
