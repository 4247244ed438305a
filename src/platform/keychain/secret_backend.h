#pragma once

// The narrow seam to libsecret. Kept free of Qt so that libsecret's and GLib's
// headers never meet Qt's (both define `signals`, `slots` and friends).
#include <string>

namespace harklog::keychain::backend {

enum class Status {
    Ok,       // found / stored / removed
    Missing,  // no such item
    Unusable, // no Secret Service, a locked store that could not be opened, ...
};

struct Lookup {
    Status status = Status::Unusable;
    std::string value; // UTF-8 bytes as stored
};

Lookup lookup(const std::string &service, const std::string &account);
// Stores `value` (replacing the item in the default collection), then removes
// any other item with the same service and account that holds something else.
Status store(const std::string &service, const std::string &account, const std::string &value);
// Removes every item with the service and account; Missing when there was none.
Status clear(const std::string &service, const std::string &account);

} // namespace harklog::keychain::backend
