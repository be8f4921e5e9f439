#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quillamore {

// The thin layer over one xcb connection: replies owned by smart pointers, atoms interned once, and
// waits for the server bounded by a deadline, so a hung server costs a timeout and never a hang.
namespace x11 {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using ReplyPtr = std::unique_ptr<T, FreeDeleter>;

// The atoms the layer uses; the names are in the same order in XcbConnection.cpp.
enum class Atom : int {
    UTF8_STRING,
    WM_STATE,
    WM_WINDOW_ROLE,
    WM_CLIENT_LEADER,
    EDID,
    _NET_SUPPORTED,
    _NET_SUPPORTING_WM_CHECK,
    _NET_CLIENT_LIST,
    _NET_ACTIVE_WINDOW,
    _NET_WM_NAME,
    _NET_WM_PID,
    _NET_WM_WINDOW_TYPE,
    _NET_WM_WINDOW_TYPE_NORMAL,
    _NET_WM_WINDOW_TYPE_DIALOG,
    _NET_WM_WINDOW_TYPE_UTILITY,
    _NET_WM_WINDOW_TYPE_TOOLBAR,
    _NET_WM_WINDOW_TYPE_MENU,
    _NET_WM_WINDOW_TYPE_SPLASH,
    _NET_WM_WINDOW_TYPE_DOCK,
    _NET_WM_WINDOW_TYPE_DESKTOP,
    _NET_WM_WINDOW_TYPE_NOTIFICATION,
    _NET_WM_STATE,
    _NET_WM_STATE_HIDDEN,
    _NET_WM_STATE_FULLSCREEN,
    _NET_WM_STATE_MAXIMIZED_VERT,
    _NET_WM_STATE_MAXIMIZED_HORZ,
    _NET_WM_STATE_SKIP_TASKBAR,
    _NET_FRAME_EXTENTS,
    _NET_MOVERESIZE_WINDOW,
    _NET_WM_STRUT,
    _NET_WM_STRUT_PARTIAL,
    _NET_WM_DESKTOP,
    _NET_CURRENT_DESKTOP,
    _NET_NUMBER_OF_DESKTOPS,
    _NET_WM_STATE_STICKY,
    _NET_WM_STATE_SHADED,
    WM_CHANGE_STATE,
    count
};

// How a reply ended when it did not bring data.
enum class ReplyStatus { ok, error, timedOut, noConnection };

template <class R> struct Reply {
    ReplyPtr<R> data;
    ReplyStatus status = ReplyStatus::noConnection;
    int errorCode = 0; // the X error code when status is error (3: BadWindow)

    explicit operator bool() const { return data != nullptr; }
    R* operator->() const { return data.get(); }
    R* get() const { return data.get(); }
};

class Connection;

// One request whose reply has not been collected yet. Dropping it unread discards the reply, so the
// connection never keeps replies nobody will read.
class Pending {
public:
    Pending() = default;
    Pending(Connection* connection, unsigned sequence)
        : m_connection(connection)
        , m_sequence(sequence) {}
    Pending(Pending&& other) noexcept { *this = std::move(other); }
    Pending& operator=(Pending&& other) noexcept;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending();

    bool isValid() const { return m_connection != nullptr; }

    // Waits for the reply until the deadline; afterwards the request is spent.
    template <class R> Reply<R> take(Deadline deadline) {
        Reply<R> result;
        void* raw = takeRaw(deadline, result.status, result.errorCode);
        result.data.reset(static_cast<R*>(raw));
        return result;
    }

private:
    void* takeRaw(Deadline deadline, ReplyStatus& status, int& errorCode);
    Connection* m_connection = nullptr;
    unsigned m_sequence = 0;
};

class Connection {
public:
    // Opens a connection to the named display (DISPLAY when empty) and interns the atoms.
    explicit Connection(const QByteArray& displayName = {}, double timeoutSeconds = 0.35);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Up and without error; a connection that broke stays broken and every request fails.
    bool isUp() const;
    xcb_connection_t* raw() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    int fd() const;
    xcb_atom_t atom(Atom a) const { return m_atoms[static_cast<size_t>(a)]; }
    bool hasRandr15() const { return m_randr15; }
    quint8 randrEventBase() const { return m_randrEventBase; }

    template <class Cookie> Pending pending(Cookie cookie) { return Pending(this, cookie.sequence); }

    // The returned reply of a property request, as raw data; empty when absent.
    Pending getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 longLength = 1024);

    // XFlush, not XSync: push the requests without waiting for a round trip.
    void flush();

    // Waits until data arrive on the socket or the deadline passes; false when the deadline passed or
    // the connection is down.
    bool waitReadable(Deadline deadline);

    // Drops queued events this connection has no use for.
    void discardEvents();

    QByteArray atomName(xcb_atom_t atom, Deadline deadline);

private:
    friend class Pending;
    void internAtoms(Deadline deadline);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, static_cast<size_t>(Atom::count)> m_atoms{};
    bool m_randr15 = false;
    quint8 m_randrEventBase = 0;
};

// Property values, read defensively: a wrong type or format gives an empty result.
std::vector<quint32> cardinals(const xcb_get_property_reply_t* reply);
QByteArray bytes(const xcb_get_property_reply_t* reply);

} // namespace x11

} // namespace quillamore
