/*
 * Reads window properties, geometry, monitor layout and the client list from an X server over xcb.
 * A fetch turns the chosen field groups into a list of steps, sends a request for each and decodes
 * the replies into the caller's WindowInfo objects, either all sent first or one at a time. Group
 * flags there tell a value that is absent from one that was not answered, and a gone flag marks a
 * window the server no longer knows. Monitors and the client list use the same split of request
 * and take. A mutex-guarded registry numbers window lifetimes, because the server can reuse ids,
 * and a pool keeps one connection per thread.
 */
#include "platform/x11/X11Windows.h"

#include <algorithm>
#include <span>

namespace quillamore {

namespace x11 {

namespace {

// Error codes of the core X protocol. A geometry request takes a drawable, so a destroyed window
// is reported there as badDrawable rather than badWindow.
constexpr int badWindow = 3;
constexpr int badDrawable = 9;
// In 32-bit units: titles and WM_CLASS up to 256 KiB are read whole. The class name follows the instance
// name, which has no limit of its own, so a short read could miss it.
constexpr quint32 textLength = 1 << 16;

// The requests a fetch sends for one window, in the order their replies are taken.
enum class Request : quint8 {
    pid,
    leader,
    wmClass,
    windowType,
    transientFor,
    netState,
    wmState,
    desktop,
    role,
    netName,
    wmName,
    geometry,
    origin,
    extents,
};

// One request in flight: the window it belongs to, what it asks, and its reply to come.
struct Step {
    WindowInfo* info;
    Request request;
    Pending pending;
};

// Keeps "the property is not set" (answered, reply null) apart from "we do not know" (not
// answered). Only the second may clear a group's ok flag.
struct Property {
    ReplyPtr<xcb_get_property_reply_t> reply;
    bool answered = false; // a reply or "no such property" came back in time
};

// Leaves the reply null unless the property exists. An error or a missed deadline leaves answered
// false, and the two error codes for a vanished window also set info.gone.
Property takeProperty(Pending& request, Deadline deadline, WindowInfo& info) {
    Property result;
    if (!request.isValid()) {
        result.answered = true; // an atom the server never knew: the property is absent
        return result;
    }
    auto reply = request.take<xcb_get_property_reply_t>(deadline);
    if (reply.status == ReplyStatus::error &&
        (reply.errorCode == badWindow || reply.errorCode == badDrawable))
        info.gone = true;
    result.answered = reply.status == ReplyStatus::ok;
    // The server answers a request for an unset property successfully, with type None. Dropping
    // that reply lets callers test for a null pointer alone.
    if (reply && reply->type != XCB_ATOM_NONE)
        result.reply = std::move(reply.data);
    return result;
}

// The 32-bit values of a property without copying them; none for another format.
std::pair<const quint32*, size_t> values32(const xcb_get_property_reply_t* r) {
    // Data of format 8 or 16 must not be read as 32-bit values, and a client can store a property
    // in whatever format it likes.
    if (!r || r->format != 32)
        return {nullptr, 0};
    // The length is in bytes, so 12 bytes give 3 values. The returned pointer points into the
    // reply and is valid only while the reply lives.
    const int length = xcb_get_property_value_length(r) / 4;
    return {static_cast<const quint32*>(xcb_get_property_value(r)), size_t(std::max(length, 0))};
}

quint32 first32(const xcb_get_property_reply_t* r, quint32 otherwise) {
    const auto [v, n] = values32(r);
    return n ? v[0] : otherwise;
}

// Maps a request to its X call without waiting. The last number in each property call is a limit
// in 32-bit units, so the 256 for the role allows 1024 bytes.
Pending send(Connection& c, xcb_window_t window, Request request) {
    switch (request) {
    case Request::pid:
        return c.getProperty(window, c.atom(Atom::_NET_WM_PID), XCB_ATOM_CARDINAL, 1);
    case Request::leader:
        return c.getProperty(window, c.atom(Atom::WM_CLIENT_LEADER), XCB_ATOM_WINDOW, 1);
    case Request::wmClass:
        return c.getProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, textLength);
    case Request::windowType:
        return c.getProperty(window, c.atom(Atom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 64);
    case Request::transientFor:
        return c.getProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    case Request::netState:
        return c.getProperty(window, c.atom(Atom::_NET_WM_STATE), XCB_ATOM_ATOM, 64);
    case Request::wmState:
        // Any type is accepted here, so the format check in values32 is what guards the read. The
        // state is the first value.
        return c.getProperty(window, c.atom(Atom::WM_STATE), XCB_GET_PROPERTY_TYPE_ANY, 2);
    case Request::desktop:
        return c.getProperty(window, c.atom(Atom::_NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 1);
    case Request::role:
        return c.getProperty(window, c.atom(Atom::WM_WINDOW_ROLE), XCB_GET_PROPERTY_TYPE_ANY, 256);
    case Request::netName:
        return c.getProperty(window, c.atom(Atom::_NET_WM_NAME), c.atom(Atom::UTF8_STRING), textLength);
    case Request::wmName:
        return c.getProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, textLength);
    case Request::geometry:
        return c.isUp() ? c.pending(xcb_get_geometry(c.raw(), window)) : Pending{};
    case Request::origin:
        // Translates the window's own point (0, 0) to root coordinates. That point lies inside the
        // border, which is why frame() subtracts the border again.
        return c.isUp() ? c.pending(xcb_translate_coordinates(c.raw(), window, c.root(), 0, 0)) : Pending{};
    case Request::extents:
        return c.getProperty(window, c.atom(Atom::_NET_FRAME_EXTENTS), XCB_ATOM_CARDINAL, 4);
    }
    return {};
}

// One flag covers a whole group, so a single unanswered request marks the group as not fully read.
// Flags are only cleared while replies are taken; fetchWindows sets them before anything is sent.
bool& okFlag(WindowInfo& info, Request request) {
    switch (request) {
    case Request::pid:
    case Request::leader:
    case Request::wmClass:
        return info.identityOk;
    case Request::windowType:
    case Request::transientFor:
    case Request::netState:
    case Request::wmState:
    case Request::desktop:
        return info.kindOk;
    case Request::role:
    case Request::netName:
    case Request::wmName:
        return info.textOk;
    case Request::geometry:
    case Request::origin:
    case Request::extents:
        break;
    }
    return info.geometryOk;
}

// A _NET_WM_NAME read ahead of the window's WM_NAME, which it overrides.
struct NetName {
    const WindowInfo* info = nullptr;
    std::optional<QString> name;
};

// Stores one reply in its WindowInfo. A property that is absent or unanswered resets its field, so
// after a timeout pid is 0 and identityOk is false: check the flag before trusting an empty value.
// Geometry and origin differ, as on failure they keep the old numbers and only clear the flag.
void take(Connection& c, Step& step, Deadline deadline, NetName& netName) {
    WindowInfo& info = *step.info;
    // These two replies are not properties and have their own types, so they are handled and
    // returned from before takeProperty would read them as one.
    switch (step.request) {
    case Request::geometry: {
        auto reply = step.pending.take<xcb_get_geometry_reply_t>(deadline);
        if (!reply) {
            info.gone = info.gone || reply.errorCode == badWindow || reply.errorCode == badDrawable;
            info.geometryOk = false;
            return;
        }
        info.width = reply->width;
        info.height = reply->height;
        info.border = reply->border_width;
        return;
    }
    case Request::origin: {
        auto reply = step.pending.take<xcb_translate_coordinates_reply_t>(deadline);
        if (!reply) {
            info.gone = info.gone || reply.errorCode == badWindow;
            info.geometryOk = false;
            return;
        }
        info.rootX = reply->dst_x;
        info.rootY = reply->dst_y;
        return;
    }
    default:
        break;
    }

    const Property p = takeProperty(step.pending, deadline, info);
    if (!p.answered)
        okFlag(info, step.request) = false;
    const xcb_get_property_reply_t* r = p.reply.get();
    const xcb_atom_t utf8 = c.atom(Atom::UTF8_STRING);
    switch (step.request) {
    case Request::pid:
        info.pid = first32(r, 0);
        break;
    case Request::leader:
        info.leader = first32(r, XCB_NONE);
        break;
    case Request::wmClass: {
        const QByteArray all = bytes(r);
        // Tells whether the property exists at all, which an empty instance or class name would
        // not show.
        info.hasClass = r != nullptr;
        // The value holds two zero-terminated strings. For "inst\0Class\0" end is 4 and next is
        // 10, so the class name is the 5 bytes from position 5. Without the first zero everything
        // is the instance and the class is empty; without the second the class runs to the end.
        const qsizetype end = all.indexOf('\0');
        info.classInstance = end < 0 ? all : all.first(end);
        if (end < 0) {
            info.className.clear();
        } else {
            const qsizetype next = all.indexOf('\0', end + 1);
            info.className = all.sliced(end + 1, (next < 0 ? all.size() : next) - end - 1);
        }
        break;
    }
    case Request::windowType: {
        const auto [v, n] = values32(r);
        info.hasType = n > 0;
        info.types.assign(v, v + n);
        break;
    }
    case Request::transientFor:
        info.transientFor = first32(r, XCB_NONE);
        break;
    case Request::netState: {
        const auto [v, n] = values32(r);
        info.states.assign(v, v + n);
        break;
    }
    case Request::wmState:
        info.wmState = first32(r, 0);
        break;
    case Request::desktop: {
        const auto [v, n] = values32(r);
        // Zero is a valid desktop number, so absence needs nullopt instead of a default.
        info.desktop = n ? std::optional<quint32>(v[0]) : std::nullopt;
        break;
    }
    case Request::role:
        if (r && r->format == 8)
            info.role = latin1Text(bytes(r));
        else
            info.role.reset();
        break;
    case Request::netName:
        // Recording the owner even when no name is found keeps a name left from another window
        // from being matched with this one.
        netName.info = &info;
        netName.name.reset();
        // A value of another type comes back empty: WM_NAME answers then.
        if (r && r->format == 8 && r->type == utf8)
            netName.name = QString::fromUtf8(bytes(r)); // invalid sequences become U+FFFD
        break;
    case Request::wmName:
        // Relies on the same window's netName step having been taken just before. The pointer
        // check stops one window's name from becoming another's title.
        if (netName.info == &info && netName.name)
            info.title = std::move(netName.name);
        else if (r && r->format == 8)
            info.title = r->type == utf8 ? QString::fromUtf8(bytes(r)) : latin1Text(bytes(r));
        else
            info.title.reset();
        netName = {};
        break;
    case Request::extents: {
        const auto [v, n] = values32(r);
        // Cleared first, so a property with fewer than four values leaves the remaining sides at
        // zero.
        info.extents = {};
        for (size_t i = 0; i < std::min<size_t>(n, 4); ++i)
            info.extents[i] = v[i];
        break;
    }
    case Request::geometry:
    case Request::origin:
        break;
    }
}

} // namespace

// Process ids stay positive and window ids are negated, so the two ranges cannot collide. A pid of
// 4242 gives 4242; without a pid, leader 0x600001 gives -6291457. The widening happens before the
// negation, since negating an unsigned 32-bit id would wrap.
qint64 WindowInfo::processKey() const {
    if (pid > 0)
        return pid;
    return -static_cast<qint64>(leader != XCB_NONE ? leader : window);
}

// Extents are ordered left, right, top, bottom. With rootX 105, border 1, left 4, right 4 and
// width 800, the frame starts at 105 - 1 - 4 = 100 and is 800 + 2 + 4 + 4 = 810 wide.
PixelRect WindowInfo::frame() const {
    const int left = static_cast<int>(extents[0]);
    const int right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    const int bottom = static_cast<int>(extents[3]);
    return {rootX - border - left, rootY - border - top, width + 2 * border + left + right,
            height + 2 * border + top + bottom};
}

// An atom of None never matches, even if a client put a zero in its list.
bool WindowInfo::hasState(xcb_atom_t state) const {
    return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

bool WindowInfo::hasTypeAtom(xcb_atom_t type) const {
    return type != XCB_ATOM_NONE && std::find(types.begin(), types.end(), type) != types.end();
}

// Fills the requested groups for both lists, each list with its own field mask, under one shared
// deadline. The pointers must stay valid until it returns, and results are written in place.
void fetchWindows(Connection& c, const std::vector<WindowInfo*>& windows, unsigned fields, Deadline deadline,
                  bool batched, const std::vector<WindowInfo*>& more, unsigned moreFields) {
    static constexpr Request identityRequests[] = {Request::pid, Request::leader, Request::wmClass};
    static constexpr Request kindRequests[] = {Request::windowType, Request::transientFor, Request::netState,
                                               Request::wmState, Request::desktop};
    // netName must stay directly before wmName, because take() carries the first over to the
    // second.
    static constexpr Request textRequests[] = {Request::role, Request::netName, Request::wmName};
    static constexpr Request geometryRequests[] = {Request::geometry, Request::origin, Request::extents};

    // Must agree with what addAll queues. Identity with text costs 3 + 3 = 6 requests, so ten
    // windows reserve 60 steps. Geometry includes placement, so asking for both still counts 3.
    const auto perWindow = [](unsigned f) {
        size_t n = 0;
        if (f & Field::identity)
            n += std::size(identityRequests);
        if (f & Field::kind)
            n += std::size(kindRequests);
        if (f & Field::text)
            n += std::size(textRequests);
        if (f & Field::geometry)
            n += std::size(geometryRequests);
        else if (f & Field::placement)
            n += 2;
        return n;
    };
    std::vector<Step> steps;
    steps.reserve(windows.size() * perWindow(fields) + more.size() * perWindow(moreFields));
    const auto add = [&steps](WindowInfo* info, std::span<const Request> requests) {
        for (Request r : requests)
            steps.push_back(Step{info, r, Pending{}});
    };
    const auto addAll = [&add](const std::vector<WindowInfo*>& list, unsigned f) {
        for (WindowInfo* info : list) {
            // All flags are reset before the first request goes out, so a window present in both
            // lists cannot have a failure from its first set of replies wiped by the second.
            info->gone = false;
            if (f & Field::identity) {
                info->identityOk = true;
                add(info, identityRequests);
            }
            if (f & Field::kind) {
                info->kindOk = true;
                add(info, kindRequests);
            }
            if (f & Field::text) {
                info->textOk = true;
                add(info, textRequests);
            }
            if (f & (Field::geometry | Field::placement)) {
                info->geometryOk = true;
                // Placement alone takes only geometry and origin. The extents then keep whatever
                // value they had before the call.
                add(info, std::span(geometryRequests).first(f & Field::geometry ? 3 : 2));
            }
        }
    };
    addAll(windows, fields);
    addAll(more, moreFields);
    NetName netName;
    // Sending everything before the first take lets the requests share the wait for the server.
    // Otherwise each request waits for its own reply before the next is sent.
    if (batched) {
        for (Step& step : steps)
            step.pending = send(c, step.info->window, step.request);
        for (Step& step : steps)
            take(c, step, deadline, netName);
    } else {
        for (Step& step : steps) {
            step.pending = send(c, step.info->window, step.request);
            take(c, step, deadline, netName);
        }
    }
}

// Monitor queries need RandR 1.5. The final argument, 1, asks for active monitors only.
Pending requestMonitors(Connection& c) {
    if (!c.isUp() || !c.hasRandr15())
        return {};
    return c.pending(xcb_randr_get_monitors(c.raw(), c.root(), 1));
}

// Returns nullopt when there was no request or no reply, which is different from an empty list of
// monitors.
std::optional<std::vector<MonitorInfo>> takeMonitors(Pending& request, Deadline deadline) {
    if (!request.isValid())
        return std::nullopt;
    auto reply = request.take<xcb_randr_get_monitors_reply_t>(deadline);
    if (!reply)
        return std::nullopt;
    std::vector<MonitorInfo> result;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        MonitorInfo info;
        info.primary = m->primary != 0;
        info.rect = {m->x, m->y, m->width, m->height};
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(m);
        // The output ids lie inside the reply, which is freed on return, so they are copied.
        info.outputs.assign(outputs, outputs + xcb_randr_monitor_info_outputs_length(m));
        result.push_back(std::move(info));
    }
    // Moves the primary monitor to the front and keeps the others in order: A, B, P, D becomes P,
    // A, B, D. Without a primary the server's order stands.
    const auto primary =
        std::find_if(result.begin(), result.end(), [](const MonitorInfo& m) { return m.primary; });
    if (primary != result.end())
        std::rotate(result.begin(), primary, primary + 1);
    return result;
}

std::optional<std::vector<MonitorInfo>> readMonitors(Connection& c, Deadline deadline) {
    Pending request = requestMonitors(c);
    return takeMonitors(request, deadline);
}

Pending requestClientList(Connection& c) {
    return c.getProperty(c.root(), c.atom(Atom::_NET_CLIENT_LIST), XCB_ATOM_WINDOW, 1 << 16);
}

// Callers must not take nullopt for an empty list: it means the list could not be read, not that
// there are no clients.
std::optional<std::vector<xcb_window_t>> takeWindowList(Pending& request, Deadline deadline) {
    if (!request.isValid())
        return std::nullopt;
    auto reply = request.take<xcb_get_property_reply_t>(deadline);
    if (reply.status != ReplyStatus::ok)
        return std::nullopt;
    const auto v = cardinals(reply.get());
    return std::vector<xcb_window_t>(v.begin(), v.end());
}

// Returns the window's current number, giving it the next one if it has none. If an id numbered 7
// is destroyed and later reused, it gets a higher number, and isCurrent with 7 then fails.
quint64 WindowRegistry::lifetime(xcb_window_t window) {
    std::lock_guard lock(m_mutex);
    auto [it, inserted] = m_lifetimes.try_emplace(window, m_next);
    if (inserted)
        ++m_next;
    return it->second;
}

bool WindowRegistry::isCurrent(xcb_window_t window, quint64 lifetime) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_lifetimes.find(window);
    return it != m_lifetimes.end() && it->second == lifetime;
}

// Ends the lifetime of windows that were in the previous list but are missing from this one, and
// numbers the new ones. A window known only through lifetime() was never listed, so its absence
// here does not end it.
void WindowRegistry::listed(const std::vector<xcb_window_t>& clients) {
    std::lock_guard lock(m_mutex);
    std::unordered_set<xcb_window_t> now(clients.begin(), clients.end());
    for (xcb_window_t old : m_listed) {
        if (!now.contains(old))
            m_lifetimes.erase(old);
    }
    for (xcb_window_t window : clients) {
        if (m_lifetimes.try_emplace(window, m_next).second)
            ++m_next;
    }
    m_listed = std::move(now);
}

void WindowRegistry::destroyed(xcb_window_t window) {
    std::lock_guard lock(m_mutex);
    m_lifetimes.erase(window);
    // Without this, a reused id numbered before the next list arrives would still count as
    // previously listed, and listed() could erase its new number.
    m_listed.erase(window);
}

ConnectionPool::ConnectionPool(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

// The lock covers only the lookup and creation. The connection is held by pointer, so the returned
// reference stays valid when other threads add entries.
Connection& ConnectionPool::connection() {
    std::lock_guard lock(m_mutex);
    auto& slot = m_connections[std::this_thread::get_id()];
    if (!slot)
        slot = std::make_unique<Connection>(m_displayName);
    return *slot;
}

// Every byte maps to one character, so this conversion cannot fail on any input.
QString latin1Text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

} // namespace x11

} // namespace quillamore
