#pragma once

#include "platform/Workspace.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11Windows.h"
#include "platform/xdg/DesktopEntries.h"

#include <QHash>

#include <mutex>

namespace quillamore {

// The running applications: the owners of managed windows, grouped by process (or client leader).
class X11Workspace : public Workspace {
public:
    explicit X11Workspace(x11::ConnectionPool& pool, DesktopEntries entries = DesktopEntries());

    std::optional<QList<RunningApplication>> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    bool open(const QUrl& url) override;
    std::optional<QString> applicationUrl(const QString& bundleIdentifier) override;
    std::optional<QString> applicationName(const QString& bundleIdentifier) override;
    qint32 processIdentifier() override;

    void setTimeout(double seconds) { m_timeout = seconds; }
    // Reads the clients through the window reader's cache, so a sample asks only about what changed.
    void setWindowReader(X11Accessibility* reader) { m_reader = reader; }

private:
    struct App {
        RunningApplication app;
        std::vector<xcb_window_t> windows;
    };
    std::optional<std::vector<App>> applications(std::optional<xcb_window_t>* active);
    std::optional<DesktopEntry> entryFor(const QString& windowClass);

    x11::ConnectionPool& m_pool;
    X11Accessibility* m_reader = nullptr;
    DesktopEntries m_entries;
    double m_timeout = 0.35;
    std::mutex m_mutex;
    QHash<QString, std::optional<DesktopEntry>> m_entryCache;
};

} // namespace quillamore
