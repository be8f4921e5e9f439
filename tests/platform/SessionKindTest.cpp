#include "platform/SessionKind.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace quillamore {

namespace {

// XWayland sets DISPLAY in a Wayland session too: only the session's own markers and the desktop on the
// bus may decide, and the bus is asked only when the answer depends on it.
TEST(SessionKind, TheSessionChoosesTheBackend) {
    struct Case {
        const char* label;
        SessionMarkers markers;
        QStringList onBus;
        Backend expected;
        QStringList asked;
    };
    const QString gnome = QStringLiteral("org.gnome.Shell");
    const QString kwin = QStringLiteral("org.kde.KWin");
    const std::vector<Case> cases = {
        {"an X11 session", {"x11", "", ""}, {}, Backend::x11, {}},
        {"no markers at all: a plain X server", {"", "", ""}, {}, Backend::x11, {}},
        {"a session type of tty without a Wayland display", {"tty", "", ""}, {}, Backend::x11, {}},
        {"an X11 session with a nested compositor's display",
         {"x11", "wayland-1", ""},
         {gnome},
         Backend::x11,
         {}},
        {"the session type in capitals", {"X11", "wayland-0", ""}, {gnome}, Backend::x11, {}},
        {"Plasma on X11 stays X11", {"x11", "", "KDE"}, {kwin}, Backend::x11, {}},
        {"GNOME on Wayland", {"wayland", "wayland-0", "GNOME"}, {gnome}, Backend::gnome, {gnome}},
        {"a Wayland session type alone, GNOME on the bus",
         {"wayland", "", ""},
         {gnome},
         Backend::gnome,
         {gnome}},
        {"a Wayland display alone, GNOME on the bus",
         {"", "wayland-0", ""},
         {gnome},
         Backend::gnome,
         {gnome}},
        {"a compositor started from a tty",
         {"tty", "wayland-1", ""},
         {},
         Backend::unsupportedWayland,
         {gnome}},
        {"another Wayland desktop",
         {"wayland", "wayland-0", "sway"},
         {},
         Backend::unsupportedWayland,
         {gnome}},
        {"a Wayland session type alone, no GNOME",
         {"wayland", "", ""},
         {},
         Backend::unsupportedWayland,
         {gnome}},
        {"a blank Wayland display is no marker", {"", "  ", ""}, {gnome}, Backend::x11, {}},
        {"Plasma on Wayland", {"wayland", "wayland-0", "KDE"}, {kwin}, Backend::kwin, {kwin}},
        {"KDE among the session's desktops, in any case",
         {"wayland", "wayland-0", "foo:kde"},
         {kwin},
         Backend::kwin,
         {kwin}},
        {"KDE named but KWin not on the bus",
         {"wayland", "wayland-0", "KDE"},
         {},
         Backend::unsupportedWayland,
         {kwin, gnome}},
        {"KWin on the bus of a session that does not name KDE",
         {"wayland", "wayland-0", "GNOME"},
         {kwin},
         Backend::unsupportedWayland,
         {gnome}},
        {"a desktop named like KDE is not KDE",
         {"wayland", "wayland-0", "KDEish"},
         {kwin},
         Backend::unsupportedWayland,
         {gnome}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList asked;
        const Backend backend = chooseBackend(c.markers, [&](const QString& name) {
            asked.append(name);
            return c.onBus.contains(name);
        });
        EXPECT_EQ(backend, c.expected) << backendName(backend).toStdString();
        EXPECT_EQ(asked, c.asked) << asked.join(u' ').toStdString();
    }
}

TEST(SessionKind, AWaylandSessionWithoutAnAnswerFromTheBusIsUnsupported) {
    EXPECT_EQ(
        chooseBackend({QStringLiteral("wayland"), QStringLiteral("wayland-0"), QStringLiteral("KDE")}, {}),
        Backend::unsupportedWayland);
}

} // namespace

} // namespace quillamore
