#pragma once

#include "library/filing_hooks.h"

namespace harklog {

// The capture side's part in filing a recording: slide text recognition and
// the shared calendar link's best event. The application hands these to its
// Library (Library::setFilingHooks).
FilingHooks captureFilingHooks();

} // namespace harklog
