#pragma once

#include "platform/Clock.h"

#include <QList>

#include <mutex>

namespace quillamore {

// A clock that moves only when told. sleep() advances it instead of blocking, so worker code that
// pauses runs at once; safe to use from the worker and the test thread together.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Date start = Date{725760000.0}); // 1 January 2024 00:00:00 UTC

    Date now() const override;
    void sleep(double seconds) override;

    void setNow(Date date);
    void advance(double seconds);
    // Every pause asked for through sleep(), in order.
    QList<double> sleeps() const;

private:
    mutable std::mutex m_mutex;
    Date m_now;
    QList<double> m_sleeps;
};

} // namespace quillamore
