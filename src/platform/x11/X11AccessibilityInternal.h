#pragma once

#include <QtGlobal>

// What the reads and the moves of X11Accessibility both need; not for other files.
namespace quillamore::x11accessibility {

// _NET_WM_DESKTOP of a window on every workspace.
constexpr quint32 allDesktops = 0xFFFFFFFF;

} // namespace quillamore::x11accessibility
