#pragma once

#include <QString>

namespace harklog {

// One kept screen picture and its recognised text, as stored in "slides.json".
struct Slide {
    QString file;   // picture name under "slides/"
    int second = 0; // whole seconds from the start of sampling
    QString text;   // recognised lines joined by "\n", possibly empty

    bool operator==(const Slide &) const = default;
};

} // namespace harklog
