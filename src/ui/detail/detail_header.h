#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace harklog {

class DetailModel;
class FlowLayout;

// The title field: one to three lines, growing with its text. Return saves;
// a Return that only confirms the input method's text does not (it never
// reaches the key handler).
class TitleEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TitleEditor(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    int m_lines = 1;
};

// The add-tag field: a small capsule outline around the text.
class TagField : public QLineEdit {
    Q_OBJECT
public:
    explicit TagField(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The header of the recording page: title, meta row (date, length,
// attendees, online meeting), and the row of folder menu, tags and the
// add-tag field.
class DetailHeader : public QWidget {
    Q_OBJECT
public:
    explicit DetailHeader(DetailModel &model, QWidget *parent = nullptr);

    TitleEditor *titleEditor() const { return m_title; }

private:
    void refreshTitle();
    void refreshMeta();
    void refreshTags();
    void refreshFolder();
    void fillFolderMenu();
    void askNewFolder();

    DetailModel &m_model;
    TitleEditor *m_title;
    QLabel *m_date;
    QLabel *m_duration;
    QWidget *m_attendees;
    QLabel *m_attendeesText;
    QWidget *m_online;
    QWidget *m_tagsRow;
    FlowLayout *m_tagsFlow;
    QToolButton *m_folderButton;
    QMenu *m_folderMenu;
    QList<QWidget *> m_chips;
    TagField *m_tagField;
};

// "新しいフォルダ": a name field with "作る" and "やめる".
class NewFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewFolderDialog(QWidget *parent = nullptr);
    QString name() const;

private:
    QLineEdit *m_name;
};

} // namespace harklog
