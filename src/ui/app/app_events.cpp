/*
 * Holds the AppEvents singleton and the recording flag the quit guard reads.
 */
#include "app_events.h"

namespace harklog {

AppEvents &AppEvents::instance()
{
    // Created on first use and shared by every caller.
    static AppEvents events;
    return events;
}

namespace {
bool g_recording = false;
}

bool recordingInProgress()
{
    return g_recording;
}

void setRecordingInProgress(bool recording)
{
    g_recording = recording;
}

} // namespace harklog
