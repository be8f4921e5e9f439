#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillamore {

// A listed window as its owner is found: its process key (a window of no known process has one of its
// own that no process has), its bundle identifier, and whether it has the focus.
struct OwnedWindow {
    qint64 processKey = 0;
    std::optional<QString> bundleIdentifier;
    bool focused = false;
};

struct WindowOwner {
    RunningApplication app;
    bool hasFocus = false;
};

// The owners of the windows, grouped by process in the order of their first window. A listed window is
// one a user places, so each is a regular application; its bundle identifier is its first window's that
// has one.
QList<WindowOwner> windowOwners(const QList<OwnedWindow>& windows);

} // namespace quillamore
