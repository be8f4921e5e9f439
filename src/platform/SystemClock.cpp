#include "platform/SystemClock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace quillamore {

Date SystemClock::now() const {
    return Date::fromDateTime(QDateTime::currentDateTimeUtc());
}

void SystemClock::sleep(double seconds) {
    // NaN and non-positive pauses return at once rather than reaching sleep_for with a bad duration.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace quillamore
