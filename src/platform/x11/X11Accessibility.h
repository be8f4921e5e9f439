#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/X11Windows.h"

#include <QHash>

#include <map>
#include <mutex>
#include <thread>

namespace quillamore {

class X11EventWatcher;

// Other applications' windows through EWMH and ICCCM properties. Applications are process keys,
// windows X ids with their lifetime. Reading an application's "AXWindows" fetches every property the
// per-window reads ask for in one batch; those reads answer from that snapshot.
class X11Accessibility : public Accessibility {
public:
    explicit X11Accessibility(x11::ConnectionPool& pool);

    Trust isProcessTrusted() override;
    void requestTrust() override;
    // The watcher's count, on its thread while it runs.
    std::optional<quint64> windowsGeneration() override;
    void setGlobalMessagingTimeout(float seconds) override;
    void setMessagingTimeout(const Element& element, float seconds) override;
    Element applicationElement(qint32 pid) override;
    ax::Reply copyAttribute(const Element& element, const QString& attribute) override;
    ax::Error setAttribute(const Element& element, const QString& attribute, const ax::Value& value) override;
    // Sends every move before waiting for the window manager, then waits for all of them at once.
    QList<ax::Error> setFrames(const QList<FrameRequest>& requests) override;

    // With a running watcher, trust read on its thread is kept until the watcher sees the window manager
    // change.
    void setWatcher(X11EventWatcher* watcher) { m_watcher = watcher; }

    // Fills the identity and kind of the listed clients for the workspace's application list. On the
    // thread that scans, from its cache where no PropertyNotify said a window changed; elsewhere read
    // afresh.
    void describeClients(std::vector<x11::WindowInfo>& windows, x11::Deadline deadline);

    // Off: every attribute read sends its own requests, one at a time (the benchmark's baseline).
    void setBatching(bool on) { m_batching = on; }
    // The longest wait for the window manager to apply a move.
    void setMoveSettleTimeout(double seconds) { m_settleTimeout = seconds; }

private:
    // _NET_WM_DESKTOP of a window on every workspace.
    static constexpr quint32 allDesktops = 0xFFFFFFFF;

    struct Entry {
        x11::WindowInfo info;
        x11::Clock::time_point fetched;
        // No PropertyNotify came since the properties were read.
        bool propertiesCurrent = false;
        // The geometry was read at this layout generation of the thread's state.
        quint64 layout = 0;
    };
    struct ThreadState {
        x11::Connection* connection = nullptr;
        std::unordered_map<xcb_window_t, Entry> snapshot;
        std::unordered_map<xcb_window_t, x11::WindowInfo> identities; // pid and leader never change
        // Type and state of every client, for the application list; `false` once a PropertyNotify came.
        std::unordered_map<xcb_window_t, std::pair<x11::WindowInfo, bool>> kinds;
        std::unordered_set<xcb_window_t> watched; // StructureNotify and PropertyChange selected
        // Raised by every ConfigureNotify, ReparentNotify or GravityNotify of a client or of a window on
        // the root: a window's place in root coordinates can have changed only after one of them.
        quint64 layout = 1;
        bool rootWatched = false; // SubstructureNotify selected on the root
        std::optional<x11::PixelRect> primary;
        x11::Clock::time_point primaryFetched;
        // The window manager's workspaces: the current one and how many there are, when it has them.
        std::optional<quint32> currentDesktop;
        std::optional<quint32> desktopCount;
        std::optional<x11::Clock::time_point> desktopsFetched;
        // The client list the application list just read: the windows of each application in the same
        // scan come from it rather than from one more round trip each.
        std::vector<xcb_window_t> clients;
        x11::Clock::time_point clientsFetched;
        // Element timeouts are the setting thread's own: a short one for the menu's read on the main
        // thread must not cut short the worker's scans of the same application.
        QHash<Element, double> timeouts;
        // The last definite answer about the window manager, and the watcher's count when it was read.
        std::optional<bool> trusted;
        quint64 trustedGeneration = 0;
    };

    ThreadState& state();
    // Handles the events queued on this thread's connection: a destroyed window ends its lifetime.
    void takeEvents(ThreadState& s);
    // One event read from this thread's connection, whoever read it; true when it destroyed the window.
    bool handleEvent(ThreadState& s, const xcb_generic_event_t* event);
    void watch(ThreadState& s, xcb_window_t window);
    void forget(ThreadState& s, xcb_window_t window);
    double timeoutFor(ThreadState& s, const Element& element) const;
    // One reading of the window manager's presence; nothing when the server did not answer in time.
    std::optional<bool> readTrust(ThreadState& s);
    std::optional<x11::PixelRect> primaryRect(ThreadState& s, x11::Deadline deadline);
    // False when the server did not answer in time.
    bool readDesktops(ThreadState& s, x11::Deadline deadline);
    WindowState stateOf(const ThreadState& s, const x11::WindowInfo& info) const;
    ax::Reply windowsOf(ThreadState& s, const Element& app);
    ax::Reply focusedWindowOf(ThreadState& s, const Element& app);
    ax::Reply windowAttribute(ThreadState& s, const Element& window, const QString& attribute);
    ax::Error moveWindow(ThreadState& s, const Element& window, std::optional<ax::Point> position,
                         std::optional<ax::Size> size);
    void awaitGeometry(ThreadState& s, xcb_window_t window, const x11::PixelRect& target, bool position,
                       x11::Deadline end);
    struct PendingMove {
        xcb_window_t window = XCB_NONE;
        x11::PixelRect target;
        bool configured = false;          // the window manager has answered at least once
        std::optional<WindowState> state; // the state it is to end in, when one was asked
        bool anyFrame = false;            // only the state is awaited
        // A plain move of a window whose frame extents and border are known: the window manager's own
        // ConfigureNotify to the client tells where it went, without reading it back.
        std::optional<std::array<quint32, 4>> extents;
        int border = 0;
    };
    // Waits until every window is at its target, or every one has been answered and the window manager
    // has gone quiet, or `end`; leaves in `pending` the windows that are not at their targets.
    // Asks the window manager to move and/or size the window, out of its maximized state first; the
    // caller flushes.
    static void sendMoveResize(x11::Connection& c, const x11::WindowInfo& info, const x11::PixelRect& target,
                               bool position, bool size);
    // Asks the window manager to put the window at the frame in the state: out of the states that would
    // keep it where it is, onto its workspace, moved, then into its state on the display it now stands on.
    void sendPlacement(x11::Connection& c, const x11::WindowInfo& info, const WindowState& now,
                       const WindowState& wanted, const x11::PixelRect& target, const ThreadState& s) const;
    void awaitGeometries(ThreadState& s, std::vector<PendingMove>& pending, x11::Deadline end);
    Element windowElement(xcb_window_t window);

    x11::ConnectionPool& m_pool;
    X11EventWatcher* m_watcher = nullptr;
    const quint64 m_instance; // never reused, unlike an address
    bool m_batching = true;
    double m_settleTimeout = 0.25;

    mutable std::mutex m_mutex; // guards the global timeout and the thread map
    double m_globalTimeout = 0.35;
    std::map<std::thread::id, std::unique_ptr<ThreadState>> m_states;
};

} // namespace quillamore
