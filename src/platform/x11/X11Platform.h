#pragma once

#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11EventWatcher.h"
#include "platform/x11/X11Screens.h"
#include "platform/x11/X11Workspace.h"

#include <memory>

namespace quillamore {

// The X11 services of one display, built on the main thread. Screens, Accessibility and Workspace
// open one connection per calling thread; the watcher delivers its notifications on `notifications`.
class X11Platform {
public:
    explicit X11Platform(Notifications& notifications, const QByteArray& displayName = {});
    ~X11Platform();

    // Whether an X server answers at the display (DISPLAY when empty), asked before anything else
    // connects, so the program can tell the user plainly when it has no X11 session to work in.
    static bool canConnect(const QByteArray& displayName = {});

    // Whether the display could be reached when the platform was built.
    bool isConnected();

    Screens& screens() { return *m_screens; }
    X11Accessibility& accessibility() { return *m_accessibility; }
    Workspace& workspace() { return *m_workspace; }
    X11EventWatcher& watcher() { return *m_watcher; }
    x11::ConnectionPool& pool() { return *m_pool; }

private:
    std::unique_ptr<x11::ConnectionPool> m_pool;
    std::unique_ptr<X11Screens> m_screens;
    std::unique_ptr<X11Accessibility> m_accessibility;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<X11EventWatcher> m_watcher;
};

} // namespace quillamore
