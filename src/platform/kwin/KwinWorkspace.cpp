/*
 * Answers questions about running applications from the script bridge's last report and takes
 * display names from desktop entries. The two window queries each work on their own copy of the
 * report, so one answer reflects one moment. A missing or unsupported report gives nothing, which
 * callers can tell from an empty list. Desktop entry lookups share one cache behind a mutex.
 */
#include "platform/kwin/KwinWorkspace.h"

#include <QDesktopServices>

#include <unistd.h>

namespace quillamore {

KwinWorkspace::KwinWorkspace(kwin::ScriptBridge& bridge, DesktopEntries entries)
    : m_bridge(bridge)
    , m_entries(std::move(entries)) {}

// A miss is cached too, as an empty optional, so a window class without a desktop entry is
// searched for only once. The lock covers the search as well as the insert.
std::optional<DesktopEntry> KwinWorkspace::entryFor(const QString& windowClass) {
    std::lock_guard lock(m_mutex);
    auto it = m_entryCache.find(windowClass);
    if (it == m_entryCache.end())
        it = m_entryCache.insert(windowClass, m_entries.find(windowClass));
    return *it;
}

RunningApplication KwinWorkspace::named(RunningApplication app) {
    if (app.bundleIdentifier) {
        if (const auto entry = entryFor(*app.bundleIdentifier))
            app.localizedName = entry->name;
    }
    return app;
}

std::optional<QList<RunningApplication>> KwinWorkspace::runningApplications() {
    const auto report = m_bridge.report();
    if (!report || report->unsupported)
        return std::nullopt;
    QList<RunningApplication> apps;
    for (const WindowOwner& owner : kwin::windowOwners(*report))
        apps.append(named(owner.app));
    return apps;
}

std::optional<RunningApplication> KwinWorkspace::frontmostApplication() {
    const auto report = m_bridge.report();
    if (!report || report->unsupported)
        return std::nullopt;
    for (const WindowOwner& owner : kwin::windowOwners(*report))
        if (owner.hasFocus)
            return named(owner.app);
    // No listed window has the focus; the caller gets the same answer as for a missing report.
    return std::nullopt;
}

bool KwinWorkspace::open(const QUrl& url) {
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::optional<QString> KwinWorkspace::applicationUrl(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->path;
    return std::nullopt;
}

std::optional<QString> KwinWorkspace::applicationName(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->name;
    return std::nullopt;
}

qint32 KwinWorkspace::processIdentifier() {
    return static_cast<qint32>(::getpid());
}

} // namespace quillamore
