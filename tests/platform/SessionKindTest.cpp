#include "platform/SessionKind.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace quillamore {

namespace {

// XWayland sets DISPLAY in a Wayland session too: only the session's own markers and the desktop on the
// bus may decide, and the bus is asked only when the answer depends on it; without an answer from the bus
// a Wayland session is one the program cannot serve.
TEST(SessionKind, TheSessionChoosesTheBackend) {
    const QString shell = QStringLiteral("org.gnome.Shell");
    const QString kwin = QStringLiteral("org.kde.KWin");
    const Backend x11 = Backend::x11, gnome = Backend::gnome, kde = Backend::kwin;
    const Backend none = Backend::unsupportedWayland;
    // `asked` lists the bus names in the order they are queried, and an empty list means the
    // markers alone decided. With KDE named but KWin absent, KWin is asked first, then GNOME's
    // shell, and the result is `none`. With KWin present but KDE not named, only the shell is
    // asked, so KWin goes unnoticed.
    const struct {
        const char* label;
        SessionMarkers markers; // session type, Wayland display, current desktop
        QStringList onBus;
        Backend expected;
        QStringList asked;
        // Only the last case turns this off; the others leave it out and get true.
        bool busAnswers = true;
    } cases[] = {
        {"an X11 session", {"x11", "", ""}, {}, x11, {}},
        {"no markers at all: a plain X server", {"", "", ""}, {}, x11, {}},
        {"a session type of tty without a Wayland display", {"tty", "", ""}, {}, x11, {}},
        {"an X11 session with a nested compositor's display", {"x11", "wayland-1", ""}, {shell}, x11, {}},
        {"the session type in capitals", {"X11", "wayland-0", ""}, {shell}, x11, {}},
        {"Plasma on X11 stays X11", {"x11", "", "KDE"}, {kwin}, x11, {}},
        {"GNOME on Wayland", {"wayland", "wayland-0", "GNOME"}, {shell}, gnome, {shell}},
        {"a Wayland session type alone, GNOME on the bus", {"wayland", "", ""}, {shell}, gnome, {shell}},
        {"a Wayland display alone, GNOME on the bus", {"", "wayland-0", ""}, {shell}, gnome, {shell}},
        {"a compositor started from a tty", {"tty", "wayland-1", ""}, {}, none, {shell}},
        {"another Wayland desktop", {"wayland", "wayland-0", "sway"}, {}, none, {shell}},
        {"a Wayland session type alone, no GNOME", {"wayland", "", ""}, {}, none, {shell}},
        {"a blank Wayland display is no marker", {"", "  ", ""}, {shell}, x11, {}},
        {"Plasma on Wayland", {"wayland", "wayland-0", "KDE"}, {kwin}, kde, {kwin}},
        {"KDE among the desktops, in any case", {"wayland", "wayland-0", "foo:kde"}, {kwin}, kde, {kwin}},
        {"KDE named but KWin not on the bus", {"wayland", "wayland-0", "KDE"}, {}, none, {kwin, shell}},
        {"KWin on the bus, KDE not named", {"wayland", "wayland-0", "GNOME"}, {kwin}, none, {shell}},
        {"a desktop named like KDE is not KDE", {"wayland", "wayland-0", "KDEish"}, {kwin}, none, {shell}},
        {"no answer from the bus", {"wayland", "wayland-0", "KDE"}, {}, none, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList asked;
        // Left empty, this stands for a bus that gives no answer. Calling an empty `std::function`
        // throws, so `chooseBackend` has to test it before asking.
        std::function<bool(const QString&)> nameOnBus;
        if (c.busAnswers)
            nameOnBus = [&](const QString& name) {
                // Recorded before the lookup, so names that are not on the bus count as asked too.
                asked.append(name);
                return c.onBus.contains(name);
            };
        const Backend backend = chooseBackend(c.markers, nameOnBus);
        EXPECT_EQ(backend, c.expected) << backendName(backend).toStdString();
        // `QStringList` equality includes order, so asking for the right names in the wrong order
        // fails.
        EXPECT_EQ(asked, c.asked) << asked.join(u' ').toStdString();
    }
}

} // namespace

} // namespace quillamore
