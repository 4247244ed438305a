#pragma once

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace harklog::sharing {

// One request through the claude tool with the given connector tools and
// model, and no MCP configuration of ours. The answer is trimmed and never
// empty; the runner's failures come through unchanged.
QCoro::Task<Result<QString>> askClaude(QString prompt, QStringList allowedTools, QString model);

} // namespace harklog::sharing
