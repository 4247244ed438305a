#include "whisper_api.h"

// The stand-in for builds without libwhisper: whisper stays hidden and a run
// that is asked for anyway reports it as unavailable.
namespace harklog::whisper {

bool available()
{
    return false;
}

void quietLog() {}

RunOutcome run(const QString &, const WindowSource &, const StopCheck &)
{
    return {RunStatus::Unavailable, 0, {}};
}

} // namespace harklog::whisper
