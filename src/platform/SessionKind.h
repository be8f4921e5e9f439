#pragma once

#include <QString>

#include <functional>

namespace quillamore {

// Which desktop the program works on, chosen once at start from the session it was started in.
enum class Backend {
    x11,                // an X11 session: RandR monitors and an EWMH window manager
    gnome,              // GNOME Shell on Wayland, through the program's Shell extension
    kwin,               // KDE Plasma on Wayland, through the program's KWin script
    unsupportedWayland, // another Wayland desktop: no way to read or move other applications' windows
};

// What the session's environment says about its kind.
struct SessionMarkers {
    QString sessionType;    // XDG_SESSION_TYPE
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString currentDesktop; // XDG_CURRENT_DESKTOP: names separated by colons, such as "KDE"

    static SessionMarkers fromEnvironment();

    // A Wayland session: said so, or a Wayland display where the session names no type of its own. A
    // session that says x11 stays one even with a nested compositor's WAYLAND_DISPLAY in it.
    bool isWayland() const;
    // The session names KDE among its desktops.
    bool isKde() const;
};

// The backend for the session. `nameOnBus` (whether a name has an owner on the session bus) is asked
// only for a Wayland session: XWayland shows only the X11 clients there, so X11 never serves one. Plasma
// is a session that names KDE with KWin on the bus.
Backend chooseBackend(const SessionMarkers& markers, const std::function<bool(const QString&)>& nameOnBus);

// How the log names the backend.
QString backendName(Backend backend);

} // namespace quillamore
