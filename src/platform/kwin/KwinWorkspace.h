#pragma once

#include "platform/kwin/ScriptBridge.h"
#include "platform/Workspace.h"
#include "platform/xdg/DesktopEntries.h"

#include <QHash>

#include <mutex>

namespace quillamore {

// The running applications: the owners of the windows our KWin script lists, grouped by process in the
// order of their first window.
class KwinWorkspace : public Workspace {
public:
    explicit KwinWorkspace(kwin::ScriptBridge& bridge, DesktopEntries entries = DesktopEntries());

    std::optional<QList<RunningApplication>> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    bool open(const QUrl& url) override;
    std::optional<QString> applicationUrl(const QString& bundleIdentifier) override;
    std::optional<QString> applicationName(const QString& bundleIdentifier) override;
    qint32 processIdentifier() override;

private:
    std::optional<DesktopEntry> entryFor(const QString& windowClass);
    RunningApplication named(RunningApplication app);

    kwin::ScriptBridge& m_bridge;
    DesktopEntries m_entries;
    std::mutex m_mutex;
    QHash<QString, std::optional<DesktopEntry>> m_entryCache;
};

} // namespace quillamore
