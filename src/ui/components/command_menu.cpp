#include "command_menu.h"

#include "colors.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace harklog {

namespace {
const char *const destructiveKey = "destructive";
}

void CommandMenu::setDestructive(QAction *action)
{
    action->setProperty(destructiveKey, true);
}

bool CommandMenu::isDestructive(const QAction *action)
{
    return action && action->property(destructiveKey).toBool();
}

void CommandMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // Styles differ in the role they draw an entry's text with; the chosen
    // (highlighted) entry keeps the style's own colours.
    if (isDestructive(action) && action->isEnabled()) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(role, accentRed());
    }
}

} // namespace harklog
