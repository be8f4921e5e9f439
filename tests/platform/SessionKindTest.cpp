#include "platform/SessionKind.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillamore {

namespace {

// XWayland sets DISPLAY in a Wayland session too: only the session's own markers and the desktop on the
// bus may decide, and the bus is asked only when the answer depends on it.
TEST(SessionKind, TheSessionChoosesTheBackend) {
    struct Case {
        const char* label;
        SessionMarkers markers;
        bool shellOnBus;
        Backend expected;
        bool asksBus;
    };
    const std::vector<Case> cases = {
        {"an X11 session", {"x11", ""}, false, Backend::x11, false},
        {"no markers at all: a plain X server", {"", ""}, false, Backend::x11, false},
        {"a session type of tty without a Wayland display", {"tty", ""}, false, Backend::x11, false},
        {"an X11 session with a nested compositor's display",
         {"x11", "wayland-1"},
         true,
         Backend::x11,
         false},
        {"the session type in capitals", {"X11", "wayland-0"}, true, Backend::x11, false},
        {"GNOME on Wayland", {"wayland", "wayland-0"}, true, Backend::gnome, true},
        {"a Wayland session type alone, GNOME on the bus", {"wayland", ""}, true, Backend::gnome, true},
        {"a Wayland display alone, GNOME on the bus", {"", "wayland-0"}, true, Backend::gnome, true},
        {"a compositor started from a tty", {"tty", "wayland-1"}, false, Backend::unsupportedWayland, true},
        {"another Wayland desktop", {"wayland", "wayland-0"}, false, Backend::unsupportedWayland, true},
        {"a Wayland session type alone, no GNOME", {"wayland", ""}, false, Backend::unsupportedWayland, true},
        {"a blank Wayland display is no marker", {"", "  "}, true, Backend::x11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool asked = false;
        const Backend backend = chooseBackend(c.markers, [&] {
            asked = true;
            return c.shellOnBus;
        });
        EXPECT_EQ(backend, c.expected) << backendName(backend).toStdString();
        EXPECT_EQ(asked, c.asksBus);
    }
}

TEST(SessionKind, AWaylandSessionWithoutAnAnswerFromTheBusIsNotGnome) {
    EXPECT_EQ(chooseBackend({QStringLiteral("wayland"), QStringLiteral("wayland-0")}, {}),
              Backend::unsupportedWayland);
}

} // namespace

} // namespace quillamore
