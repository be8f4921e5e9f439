/*
 * Lists running applications by grouping the window manager's client windows by process key, and
 * answers the frontmost, name and path queries. Both list queries go through applications(), which
 * sends its requests, collects the replies under one shared deadline, and returns nothing when the
 * client list or a window's details are missing. Names and paths come from desktop entries through
 * entryFor(), whose cache is the state the mutex guards.
 */
#include "platform/x11/X11Workspace.h"

#include <QDesktopServices>

#include <unistd.h>

namespace quillamore {

X11Workspace::X11Workspace(x11::ConnectionPool& pool, DesktopEntries entries)
    : m_pool(pool)
    , m_entries(std::move(entries)) {}

// A miss is cached too, as an empty optional, so a class without an entry searches the folders
// once. An entry installed later is therefore not seen for a class already asked about. The result
// is copied out before the lock is released.
std::optional<DesktopEntry> X11Workspace::entryFor(const QString& windowClass) {
    std::lock_guard lock(m_mutex);
    auto it = m_entryCache.find(windowClass);
    if (it == m_entryCache.end())
        it = m_entryCache.insert(windowClass, m_entries.find(windowClass));
    return *it;
}

std::optional<std::vector<X11Workspace::App>>
X11Workspace::applications(std::optional<xcb_window_t>* active) {
    x11::Connection& c = m_pool.connection();
    if (!c.isUp())
        return std::nullopt;
    // One point in time bounds all the waits below together: with 0.35 seconds, a client list that
    // takes 0.3 leaves 0.05 for the window details.
    const x11::Deadline deadline = x11::deadlineAfter(m_timeout);
    x11::Pending listRequest = x11::requestClientList(c);
    x11::Pending activeRequest =
        active ? c.getProperty(c.root(), c.atom(x11::Atom::_NET_ACTIVE_WINDOW), XCB_ATOM_WINDOW, 1)
               : x11::Pending{};
    const auto clients = x11::takeWindowList(listRequest, deadline);
    if (active) {
        auto reply = activeRequest.take<xcb_get_property_reply_t>(deadline);
        const auto v = x11::cardinals(reply.get());
        // XCB_NONE means that no window is active; the caller's optional then stays empty.
        if (!v.empty() && v.front() != XCB_NONE)
            *active = v.front();
    }
    if (!clients)
        return std::nullopt;
    m_pool.registry().listed(*clients);

    std::vector<x11::WindowInfo> windows;
    windows.reserve(clients->size());
    for (xcb_window_t w : *clients)
        windows.push_back(x11::WindowInfo::of(w));
    if (m_reader) {
        m_reader->describeClients(windows, deadline);
    } else {
        // The pointers lead into `windows`, which must not grow or shrink until the fetch has
        // filled it in.
        std::vector<x11::WindowInfo*> all;
        for (auto& w : windows)
            all.push_back(&w);
        x11::fetchWindows(c, all, x11::Field::identity | x11::Field::kind, deadline);
    }

    // One matching type is enough to rule a window out, even if it carries other types as well.
    const auto isOrdinary = [&c](const x11::WindowInfo& w) {
        using x11::Atom;
        for (Atom type : {Atom::_NET_WM_WINDOW_TYPE_DOCK, Atom::_NET_WM_WINDOW_TYPE_DESKTOP,
                          Atom::_NET_WM_WINDOW_TYPE_SPLASH, Atom::_NET_WM_WINDOW_TYPE_NOTIFICATION}) {
            if (w.hasTypeAtom(c.atom(type)))
                return false;
        }
        return !w.hasState(c.atom(Atom::_NET_WM_STATE_SKIP_TASKBAR));
    };

    std::vector<App> apps;
    // Holds indexes and not pointers, because `apps` may move its elements as it grows.
    QHash<qint64, size_t> byKey;
    for (const auto& w : windows) {
        // A window that is gone is dropped alone; it does not fail the whole list.
        if (w.gone)
            continue;
        // a window that did not answer would take its application out of the list, as if it had quit
        if (!w.identityOk || !w.kindOk)
            return std::nullopt;
        const qint64 key = w.processKey();
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            App app;
            app.app.processIdentifier = static_cast<qint32>(key);
            // Every application starts as accessory and its first ordinary window raises it to
            // regular. Nothing lowers it again, so a process with a dock and a normal window
            // counts as regular in either order.
            app.app.activationPolicy = RunningApplication::accessory;
            if (w.hasClass && !w.className.isEmpty())
                app.app.bundleIdentifier = QString::fromUtf8(w.className);
            // The size before the push is the index of the new element: 0 for the first
            // application.
            it = byKey.insert(key, apps.size());
            apps.push_back(std::move(app));
        }
        App& app = apps[*it];
        app.windows.push_back(w.window);
        // The first non-empty class among the windows wins, so a leading window without one does
        // not leave the application unnamed.
        if (!app.app.bundleIdentifier && w.hasClass && !w.className.isEmpty())
            app.app.bundleIdentifier = QString::fromUtf8(w.className);
        if (w.kindOk && isOrdinary(w))
            app.app.activationPolicy = RunningApplication::regular;
    }
    for (App& app : apps) {
        if (app.app.bundleIdentifier) {
            if (const auto entry = entryFor(*app.app.bundleIdentifier))
                app.app.localizedName = entry->name;
        }
    }
    return apps;
}

std::optional<QList<RunningApplication>> X11Workspace::runningApplications() {
    const auto apps = applications(nullptr);
    if (!apps)
        return std::nullopt;
    // assigned in place: GCC 14 and 16 take QList's append of this record for a read of an
    // uninitialised string
    QList<RunningApplication> result(qsizetype(apps->size()));
    auto slot = result.begin();
    for (const App& app : *apps)
        *slot++ = app.app;
    return result;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    std::optional<xcb_window_t> active;
    const auto apps = applications(&active);
    if (!apps || !active)
        return std::nullopt;
    // The active window must itself be in the client list; otherwise there is no frontmost
    // application to report.
    for (const App& app : *apps) {
        if (std::find(app.windows.begin(), app.windows.end(), *active) != app.windows.end())
            return app.app;
    }
    return std::nullopt;
}

bool X11Workspace::open(const QUrl& url) {
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::optional<QString> X11Workspace::applicationUrl(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->path;
    return std::nullopt;
}

std::optional<QString> X11Workspace::applicationName(const QString& bundleIdentifier) {
    if (const auto entry = entryFor(bundleIdentifier))
        return entry->name;
    return std::nullopt;
}

qint32 X11Workspace::processIdentifier() {
    return static_cast<qint32>(::getpid());
}

} // namespace quillamore
