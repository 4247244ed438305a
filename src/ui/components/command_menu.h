#pragma once

#include <QMenu>

class QAction;

namespace harklog {

// A menu whose destructive entries ("ゴミ箱に入れる…") show their text in the
// recording red; mark one with setDestructive().
class CommandMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;

    static void setDestructive(QAction *action);
    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace harklog
