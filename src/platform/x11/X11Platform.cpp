/*
 * Builds the X11 services of one display on a shared connection pool, then links them: screens and
 * accessibility get the watcher, and the workspace reads windows through accessibility.
 */
#include "platform/x11/X11Platform.h"

#include <xcb/xcb.h>

namespace quillamore {

// Members are built in the order the header declares them, so the pool exists before everything
// built on it and is destroyed after it.
X11Platform::X11Platform(Notifications& notifications, const QByteArray& displayName)
    : m_pool(std::make_unique<x11::ConnectionPool>(displayName))
    , m_screens(std::make_unique<X11Screens>(*m_pool))
    , m_accessibility(std::make_unique<X11Accessibility>(*m_pool))
    , m_workspace(std::make_unique<X11Workspace>(*m_pool))
    , m_watcher(
          std::make_unique<X11EventWatcher>(displayName, *m_screens, notifications, &m_pool->registry())) {
    m_screens->setWatcher(m_watcher.get());
    m_accessibility->setWatcher(m_watcher.get());
    m_workspace->setWindowReader(m_accessibility.get());
}

X11Platform::~X11Platform() = default;

bool X11Platform::canConnect(const QByteArray& displayName) {
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect never answers null: a failed connection is an object in an error state
    const bool up = xcb_connection_has_error(connection) == 0;
    // A connection in an error state still has to be disconnected to free it.
    xcb_disconnect(connection);
    return up;
}

bool X11Platform::isConnected() {
    return m_pool->connection().isUp();
}

} // namespace quillamore
