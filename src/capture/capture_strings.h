#pragma once

#include <QString>

// Fixed texts of meeting capture.
namespace harklog::capture_strings {

} // namespace harklog::capture_strings
