/*
 * Answers every request, whatever its prompt, tools and model, with an outbound error reading
 * "unavailable".
 */
#include "claude_call.h"

namespace harklog::sharing {

QCoro::Task<Result<QString>> askClaude(QString prompt, QStringList allowedTools, QString model)
{
    Q_UNUSED(prompt);
    Q_UNUSED(allowedTools);
    Q_UNUSED(model);
    co_return Error{domains::outbound, 1, QStringLiteral("unavailable")};
}

} // namespace harklog::sharing
