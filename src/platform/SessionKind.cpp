/*
 * Gathers the session's markers from the environment and picks a backend from them, asking the bus
 * only when the markers leave the choice open. The choice reads nothing but its arguments, so it
 * can be made for any set of markers.
 */
#include "platform/SessionKind.h"

#include <QStringList>

namespace quillamore {

SessionMarkers SessionMarkers::fromEnvironment() {
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"),
            qEnvironmentVariable("XDG_CURRENT_DESKTOP")};
}

bool SessionMarkers::isWayland() const {
    const QString type = sessionType.trimmed().toLower();
    if (type == QStringLiteral("x11"))
        return false;
    // Blanks count as unset. An unrecognised type such as "tty" together with the display
    // "wayland-0" also gives true.
    return type == QStringLiteral("wayland") || !waylandDisplay.trimmed().isEmpty();
}

bool SessionMarkers::isKde() const {
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    // Whole names are compared, so "ubuntu:GNOME" yields two names and no match.
    for (const QString& name : names)
        if (name.trimmed().compare(QStringLiteral("KDE"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Backend chooseBackend(const SessionMarkers& markers, const std::function<bool(const QString&)>& nameOnBus) {
    if (!markers.isWayland())
        return Backend::x11;
    // Calling an empty std::function would throw, so without a lookup no Wayland desktop is
    // recognised.
    if (!nameOnBus)
        return Backend::unsupportedWayland;
    if (markers.isKde() && nameOnBus(QStringLiteral("org.kde.KWin")))
        return Backend::kwin;
    return nameOnBus(QStringLiteral("org.gnome.Shell")) ? Backend::gnome : Backend::unsupportedWayland;
}

QString backendName(Backend backend) {
    switch (backend) {
    case Backend::x11:
        return QStringLiteral("X11");
    case Backend::gnome:
        return QStringLiteral("GNOME Shell on Wayland");
    case Backend::kwin:
        return QStringLiteral("KWin on Wayland (KDE Plasma)");
    case Backend::unsupportedWayland:
        return QStringLiteral("none (an unsupported Wayland desktop)");
    }
    return {};
}

} // namespace quillamore
