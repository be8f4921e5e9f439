#include "platform/SessionKind.h"

namespace quillamore {

SessionMarkers SessionMarkers::fromEnvironment() {
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY")};
}

bool SessionMarkers::isWayland() const {
    const QString type = sessionType.trimmed().toLower();
    if (type == QStringLiteral("x11"))
        return false;
    return type == QStringLiteral("wayland") || !waylandDisplay.trimmed().isEmpty();
}

Backend chooseBackend(const SessionMarkers& markers, const std::function<bool()>& gnomeShellOnBus) {
    if (!markers.isWayland())
        return Backend::x11;
    return gnomeShellOnBus && gnomeShellOnBus() ? Backend::gnome : Backend::unsupportedWayland;
}

QString backendName(Backend backend) {
    switch (backend) {
    case Backend::x11:
        return QStringLiteral("X11");
    case Backend::gnome:
        return QStringLiteral("GNOME Shell on Wayland");
    case Backend::unsupportedWayland:
        return QStringLiteral("none (an unsupported Wayland desktop)");
    }
    return {};
}

} // namespace quillamore
