/*
 * Holds one process-wide Endpoints value in a function-local static made with its defaults on
 * first use; endpoints() hands out a reference to it and setEndpoints() overwrites it whole, so
 * earlier references see the new values.
 */
#include "endpoints.h"

namespace harklog::sharing {

static Endpoints &current()
{
    static Endpoints e;
    return e;
}

const Endpoints &endpoints()
{
    return current();
}

void setEndpoints(const Endpoints &endpoints)
{
    current() = endpoints;
}

} // namespace harklog::sharing
