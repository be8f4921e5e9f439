#pragma once

#include "platform/x11/WorkArea.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/randr.h>

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillamore {

// Reading managed windows and monitors: the requests of many windows go out together and their replies
// are collected after, so a scan costs a few round trips rather than one per property.
namespace x11 {

// What the layer knows of one client window; each group of fields is filled by one fetch.
struct WindowInfo {
    xcb_window_t window = XCB_NONE;
    bool gone = false; // the server answered BadWindow: the window no longer exists

    bool identityOk = false;
    quint32 pid = 0;
    xcb_window_t leader = XCB_NONE;
    bool hasClass = false;
    QByteArray classInstance;
    QByteArray className;

    bool kindOk = false;
    bool hasType = false;
    std::vector<xcb_atom_t> types;
    xcb_window_t transientFor = XCB_NONE;
    std::vector<xcb_atom_t> states;
    quint32 wmState = 0;            // ICCCM: 1 normal, 3 iconic; 0 when absent
    std::optional<quint32> desktop; // _NET_WM_DESKTOP; 0xFFFFFFFF on every desktop

    bool textOk = false;
    std::optional<QString> role;
    std::optional<QString> title;

    bool geometryOk = false;
    int rootX = 0; // the client's origin (inside its border) in root coordinates
    int rootY = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    std::array<quint32, 4> extents{}; // left, right, top, bottom

    static WindowInfo of(xcb_window_t window) {
        WindowInfo info;
        info.window = window;
        return info;
    }

    // Windows of one application share a key: the process id, or minus the client leader without one.
    qint64 processKey() const;
    // The outer frame in root coordinates.
    PixelRect frame() const;
    bool hasState(xcb_atom_t state) const;
    bool hasTypeAtom(xcb_atom_t type) const;
};

// placement: the geometry without the frame extents, for a window whose extents are known already.
enum Field : unsigned { identity = 1, kind = 2, text = 4, geometry = 8, placement = 16 };

// Fills the asked fields of every window. Batched: every request is sent before the first reply is
// awaited; otherwise each request waits for its reply before the next one goes out.
// The windows of more get moreFields in the same batch.
void fetchWindows(Connection& c, const std::vector<WindowInfo*>& windows, unsigned fields, Deadline deadline,
                  bool batched = true, const std::vector<WindowInfo*>& more = {}, unsigned moreFields = 0);

struct MonitorInfo {
    bool primary = false;
    PixelRect rect;
    std::vector<xcb_randr_output_t> outputs;
};

// The active monitors, the primary first (or the first in server order when none is marked), then the
// rest in server order. Nothing when the server does not answer.
std::optional<std::vector<MonitorInfo>> readMonitors(Connection& c, Deadline deadline);
Pending requestMonitors(Connection& c);
std::optional<std::vector<MonitorInfo>> takeMonitors(Pending& request, Deadline deadline);

Pending requestClientList(Connection& c);
std::optional<std::vector<xcb_window_t>> takeWindowList(Pending& request, Deadline deadline);

// Per X id, the lifetime of the window now bearing it; a later window under a reused id gets another.
// Shared by every thread's connection.
class WindowRegistry {
public:
    quint64 lifetime(xcb_window_t window);
    bool isCurrent(xcb_window_t window, quint64 lifetime) const;
    // A fresh _NET_CLIENT_LIST: ids that left it end their lifetime.
    void listed(const std::vector<xcb_window_t>& clients);
    void destroyed(xcb_window_t window);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<xcb_window_t, quint64> m_lifetimes;
    std::unordered_set<xcb_window_t> m_listed;
    quint64 m_next = 1;
};

// One connection per thread to the same display, opened on first use by that thread.
class ConnectionPool {
public:
    explicit ConnectionPool(QByteArray displayName = {});
    Connection& connection();
    WindowRegistry& registry() { return m_registry; }
    const QByteArray& displayName() const { return m_displayName; }

private:
    QByteArray m_displayName;
    std::mutex m_mutex;
    std::map<std::thread::id, std::unique_ptr<Connection>> m_connections;
    WindowRegistry m_registry;
};

QString latin1Text(const QByteArray& bytes);

} // namespace x11

} // namespace quillamore
