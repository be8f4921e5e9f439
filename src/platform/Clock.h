#pragma once

#include "model/Date.h"

namespace quillamore {

// Wall-clock time and the worker's pauses, injected so tests can move time instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // Blocks the calling (worker) thread; a test clock advances its time instead.
    virtual void sleep(double seconds) = 0;
};

} // namespace quillamore
