#pragma once

// How the sound server shows this program's streams: under one name and the
// launcher's icon, whatever the process is called. Include from .cpp files
// that use libpulse.

#include <pulse/proplist.h>

namespace harklog::pulse {

inline constexpr const char *applicationName = "HARKLOG";
// The desktop entry's name, which is also its icon's.
inline constexpr const char *applicationId = "org.harklog.Harklog";

// Roles the server's policies know: what is recorded, what is played.
inline constexpr const char *captureRole = "production";
inline constexpr const char *playbackRole = "music";

// A new list naming the program (the caller frees it with pa_proplist_free).
inline pa_proplist *applicationProperties()
{
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, applicationName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, applicationId);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, applicationId);
    return props;
}

// A new list for one stream: its role (the caller frees it).
inline pa_proplist *streamProperties(const char *role)
{
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, role);
    return props;
}

} // namespace harklog::pulse
