/*
 * Keeps one instant and a list of pauses behind a mutex, so code under test and the test see the
 * same time.
 */
#include "support/FakeClock.h"

namespace quillamore {

FakeClock::FakeClock(Date start)
    : m_now(start) {}

Date FakeClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FakeClock::sleep(double seconds) {
    std::lock_guard lock(m_mutex);
    // Recorded before the sign check: a zero or negative pause still appears in sleeps() but
    // leaves the time unchanged.
    m_sleeps.append(seconds);
    if (seconds > 0)
        m_now = m_now.adding(seconds);
}

void FakeClock::setNow(Date date) {
    std::lock_guard lock(m_mutex);
    m_now = date;
}

void FakeClock::advance(double seconds) {
    std::lock_guard lock(m_mutex);
    m_now = m_now.adding(seconds);
}

QList<double> FakeClock::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

} // namespace quillamore
