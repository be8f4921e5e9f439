#pragma once

#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/GnomeEventWatcher.h"
#include "platform/gnome/GnomeScreens.h"
#include "platform/gnome/GnomeWorkspace.h"

#include <memory>

namespace quillamore {

// The GNOME Shell services of the session bus, built on the main thread: windows through the program's
// Shell extension, monitors through it and mutter's display configuration. The watcher delivers its
// notifications on `notifications`.
class GnomePlatform {
public:
    explicit GnomePlatform(Notifications& notifications, gnome::ShellBus bus = gnome::ShellBus());
    ~GnomePlatform();

    Screens& screens() { return *m_screens; }
    GnomeAccessibility& accessibility() { return *m_accessibility; }
    Workspace& workspace() { return *m_workspace; }
    GnomeEventWatcher& watcher() { return *m_watcher; }

private:
    std::unique_ptr<GnomeScreens> m_screens;
    std::unique_ptr<GnomeAccessibility> m_accessibility;
    std::unique_ptr<GnomeWorkspace> m_workspace;
    std::unique_ptr<GnomeEventWatcher> m_watcher;
};

} // namespace quillamore
