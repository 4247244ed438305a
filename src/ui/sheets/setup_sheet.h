#pragma once

#include <QDialog>

namespace harklog {

class SetupModel;

// The first-run setup sheet. "始める" is its default button (Return anywhere
// presses it); Escape and the window's close button do nothing, since
// "始める" is the one way out. It takes ownership of its model and re-reads
// the rows every 1.5 s while shown.
class SetupSheet : public QDialog {
    Q_OBJECT
public:
    explicit SetupSheet(SetupModel *model, QWidget *parent = nullptr);
    SetupModel *model() const { return m_model; }

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();

    SetupModel *m_model;
};

} // namespace harklog
