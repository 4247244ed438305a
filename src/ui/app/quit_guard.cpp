/*
 * Decides whether a quit request needs confirmation, and whether the user's answer ends the
 * program.
 */
#include "quit_guard.h"

namespace harklog {

QuitDecision decideQuit(bool recording, const QStringList &arguments)
{
    if (!recording || arguments.contains(QStringLiteral("-quit")))
        return QuitDecision::Quit;
    return QuitDecision::Ask;
}

bool quitsAfter(QuitAnswer answer)
{
    return answer == QuitAnswer::DiscardAndQuit;
}

} // namespace harklog
