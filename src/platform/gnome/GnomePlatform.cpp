/*
 * Builds the GNOME services in dependency order: the workspace and the watcher are given objects
 * constructed before them, and destruction runs in reverse.
 */
#include "platform/gnome/GnomePlatform.h"

namespace quillamore {

GnomePlatform::GnomePlatform(Notifications& notifications, gnome::ShellBus bus)
    : m_screens(std::make_unique<GnomeScreens>(bus))
    , m_accessibility(std::make_unique<GnomeAccessibility>(bus))
    , m_workspace(std::make_unique<GnomeWorkspace>(*m_accessibility))
    , m_watcher(std::make_unique<GnomeEventWatcher>(bus, *m_screens, *m_accessibility, notifications)) {}

GnomePlatform::~GnomePlatform() = default;

} // namespace quillamore
