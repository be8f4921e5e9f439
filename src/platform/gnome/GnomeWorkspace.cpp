/*
 * Tells which applications run and which one has the focus, by grouping the windows the
 * accessibility object reads and naming the groups from desktop entries. The lookups by window
 * class go through entryFor, whose cache the methods share under a mutex.
 */
#include "platform/gnome/GnomeWorkspace.h"

#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/ShellFacts.h"

#include <QDesktopServices>

#include <unistd.h>

namespace quillamore {

GnomeWorkspace::GnomeWorkspace(GnomeAccessibility& windows, DesktopEntries entries)
    : m_windows(windows)
    , m_entries(std::move(entries)) {}

// The first result for a class is kept, a miss as well, so m_entries is asked once per class. The
// lock covers the search and the copy out, since an insert from another thread could disturb the
// iterator.
std::optional<DesktopEntry> GnomeWorkspace::entryFor(const QString& windowClass) {
    std::lock_guard lock(m_mutex);
    auto it = m_entryCache.find(windowClass);
    if (it == m_entryCache.end())
        it = m_entryCache.insert(windowClass, m_entries.find(windowClass));
    return *it;
}

// No value means the windows could not be read, while an empty list means no application was found
// among them. An owner whose class has no desktop entry keeps the name it came with.
std::optional<QList<RunningApplication>> GnomeWorkspace::runningApplications() {
    const auto windows = m_windows.windows();
    if (!windows)
        return std::nullopt;
    const QList<gnome::RunningWindowOwner> owners = gnome::runningApplications(*windows);
    QList<RunningApplication> apps;
    for (const gnome::RunningWindowOwner& owner : owners) {
        RunningApplication app = owner.app;
        if (app.bundleIdentifier) {
            if (const auto entry = entryFor(*app.bundleIdentifier))
                app.localizedName = entry->name;
        }
        apps.append(app);
    }
    return apps;
}

std::optional<RunningApplication> GnomeWorkspace::frontmostApplication() {
    // a fresh list: the focus moves without the windows changing
    const auto windows = m_windows.windows(true);
    if (!windows)
        return std::nullopt;
    for (const gnome::RunningWindowOwner& owner : gnome::runningApplications(*windows)) {
        if (owner.hasFocus) {
            RunningApplication app = owner.app;
            if (app.bundleIdentifier) {
                if (const auto entry = entryFor(*app.bundleIdentifier))
                    app.localizedName = entry->name;
            }
            return app;
        }
    }
    // When no owner has the focus, the caller gets the same empty answer as after a failed read.
    return std::nullopt;
}

bool GnomeWorkspace::open(const QUrl& url) {
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::optional<QString> GnomeWorkspace::applicationUrl(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->path;
    return std::nullopt;
}

std::optional<QString> GnomeWorkspace::applicationName(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->name;
    return std::nullopt;
}

qint32 GnomeWorkspace::processIdentifier() {
    return static_cast<qint32>(::getpid());
}

} // namespace quillamore
