#pragma once

// What a session does around a monitor going away and coming back, for the stories on either desk: a
// table of them, one story run for each.

#include "FakeLogind.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillamore::e2e {

struct Interruption {
    const char* name;
    void (*begin)(FakeLogind&); // nullptr: the monitor goes while the user looks
    void (*end)(FakeLogind&);
    const char* meanwhile; // what `status` says while the monitor is away
};

inline void PrintTo(const Interruption& interruption, std::ostream* out) {
    *out << interruption.name;
}

// The test's name for each row of a table.
inline std::string interruptionName(const testing::TestParamInfo<Interruption>& each) {
    return std::string(each.param.name);
}

inline constexpr Interruption unplugged{"unplugged", nullptr, nullptr, "Status: Waiting for displays"};

// A locker, or GNOME's lock screen, asks logind to lock and sets the session's LockedHint once it shows;
// on unlock it clears it.
inline constexpr Interruption whileLocked{"whileLocked",
                                          [](FakeLogind& logind) {
                                              logind.lock();
                                              logind.setLockedHint(true);
                                          },
                                          [](FakeLogind& logind) { logind.setLockedHint(false); },
                                          "Status: Session inactive"};

inline constexpr Interruption whileAsleep{
    "whileAsleep", [](FakeLogind& logind) { logind.prepareForSleep(true); },
    [](FakeLogind& logind) { logind.prepareForSleep(false); }, "Status: Session inactive"};

} // namespace quillamore::e2e
