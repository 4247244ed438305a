/*
 * Worker threads are processors minus two, clamped to one through eight; for example, 12
 * processors give 8.
 */
#include "whisper_api.h"

#include <algorithm>

namespace harklog::whisper {

int threadCount(int activeProcessors)
{
    return std::min(8, std::max(1, activeProcessors - 2));
}

} // namespace harklog::whisper
