#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace quillamore {

// The names of systemd-logind on the system bus, and finding the caller's session there.
namespace logind {

inline const QString service = QStringLiteral("org.freedesktop.login1");
inline const QString managerPath = QStringLiteral("/org/freedesktop/login1");
inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// logind's name for "the caller's display session", resolved to the real one before use: signals
// come from the real object path only.
inline const QString autoSessionPath = QStringLiteral("/org/freedesktop/login1/session/auto");

// Every call runs on the main thread, once a second; a logind that does not answer may hold it this long.
constexpr int callTimeoutMs = 200;

// The object path of the caller's session: the session of this process, else that of XDG_SESSION_ID,
// else the user's display session. Nothing when there is none or logind cannot be reached.
std::optional<QString> findSessionPath(const QDBusConnection& bus);

} // namespace logind

} // namespace quillamore
