#include "platform/x11/X11Platform.h"

namespace quillamore {

X11Platform::X11Platform(Notifications& notifications, const QByteArray& displayName)
    : m_pool(std::make_unique<x11::ConnectionPool>(displayName))
    , m_screens(std::make_unique<X11Screens>(*m_pool))
    , m_accessibility(std::make_unique<X11Accessibility>(*m_pool))
    , m_workspace(std::make_unique<X11Workspace>(*m_pool))
    , m_watcher(
          std::make_unique<X11EventWatcher>(displayName, *m_screens, notifications, &m_pool->registry())) {}

X11Platform::~X11Platform() = default;

bool X11Platform::isConnected() {
    return m_pool->connection().isUp();
}

} // namespace quillamore
