#pragma once

#include "platform/Clock.h"

namespace quillamore {

// The wall clock and a real pause of the calling thread.
class SystemClock final : public Clock {
public:
    Date now() const override;
    void sleep(double seconds) override;
};

} // namespace quillamore
