#include "platform/x11/X11Windows.h"

#include <QList>

#include <algorithm>
#include <functional>

namespace quillamore {

namespace x11 {

namespace {

constexpr int badWindow = 3;
constexpr int badDrawable = 9;
constexpr quint32 titleLength = 1 << 16; // in 32-bit units: titles up to 256 KiB are read whole

// One request and what to do with its reply; the fetch sends them all before taking any, or one by one.
struct Step {
    std::function<Pending()> send;
    std::function<void(Pending&)> take;
};

struct Property {
    ReplyPtr<xcb_get_property_reply_t> reply;
    bool answered = false; // a reply or "no such property" came back in time
};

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
    if (reply && reply->type != XCB_ATOM_NONE)
        result.reply = std::move(reply.data);
    return result;
}

void addProperty(std::vector<Step>& steps, Connection& c, WindowInfo& info, xcb_atom_t property,
                 xcb_atom_t type, quint32 length, bool& ok, Deadline deadline,
                 std::function<void(const xcb_get_property_reply_t*)> use) {
    const xcb_window_t window = info.window;
    steps.push_back(
        {[&c, window, property, type, length] { return c.getProperty(window, property, type, length); },
         [&info, &ok, deadline, use = std::move(use)](Pending& request) {
             Property p = takeProperty(request, deadline, info);
             if (!p.answered)
                 ok = false;
             use(p.reply.get());
         }});
}

void addIdentity(std::vector<Step>& steps, Connection& c, WindowInfo& info, Deadline deadline) {
    info.identityOk = true;
    addProperty(steps, c, info, c.atom(Atom::_NET_WM_PID), XCB_ATOM_CARDINAL, 1, info.identityOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.pid = v.empty() ? 0 : v.front();
                });
    addProperty(steps, c, info, c.atom(Atom::WM_CLIENT_LEADER), XCB_ATOM_WINDOW, 1, info.identityOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.leader = v.empty() ? xcb_window_t(XCB_NONE) : v.front();
                });
    addProperty(steps, c, info, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256, info.identityOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const QByteArray all = bytes(r);
                    info.hasClass = r != nullptr;
                    const QList<QByteArray> parts = all.split('\0');
                    info.classInstance = parts.value(0);
                    info.className = parts.value(1);
                });
}

void addKind(std::vector<Step>& steps, Connection& c, WindowInfo& info, Deadline deadline) {
    info.kindOk = true;
    addProperty(steps, c, info, c.atom(Atom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 64, info.kindOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.hasType = !v.empty();
                    info.types.assign(v.begin(), v.end());
                });
    addProperty(steps, c, info, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1, info.kindOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.transientFor = v.empty() ? xcb_window_t(XCB_NONE) : v.front();
                });
    addProperty(steps, c, info, c.atom(Atom::_NET_WM_STATE), XCB_ATOM_ATOM, 64, info.kindOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.states.assign(v.begin(), v.end());
                });
    addProperty(steps, c, info, c.atom(Atom::WM_STATE), XCB_GET_PROPERTY_TYPE_ANY, 2, info.kindOk, deadline,
                [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.wmState = v.empty() ? 0 : v.front();
                });
}

void addText(std::vector<Step>& steps, Connection& c, WindowInfo& info, Deadline deadline) {
    info.textOk = true;
    addProperty(steps, c, info, c.atom(Atom::WM_WINDOW_ROLE), XCB_GET_PROPERTY_TYPE_ANY, 256, info.textOk,
                deadline, [&info](const xcb_get_property_reply_t* r) {
                    if (r && r->format == 8)
                        info.role = latin1Text(bytes(r));
                    else
                        info.role.reset();
                });
    const xcb_atom_t utf8 = c.atom(Atom::UTF8_STRING);
    auto netName = std::make_shared<std::optional<QString>>();
    addProperty(steps, c, info, c.atom(Atom::_NET_WM_NAME), utf8, titleLength, info.textOk, deadline,
                [netName, utf8](const xcb_get_property_reply_t* r) {
                    // A value of another type comes back empty: WM_NAME answers then.
                    if (r && r->format == 8 && r->type == utf8)
                        *netName = QString::fromUtf8(bytes(r)); // invalid sequences become U+FFFD
                });
    addProperty(steps, c, info, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, titleLength, info.textOk,
                deadline, [&info, netName, utf8](const xcb_get_property_reply_t* r) {
                    if (*netName)
                        info.title = *netName;
                    else if (r && r->format == 8)
                        info.title = r->type == utf8 ? QString::fromUtf8(bytes(r)) : latin1Text(bytes(r));
                    else
                        info.title.reset();
                });
}

void addGeometry(std::vector<Step>& steps, Connection& c, WindowInfo& info, Deadline deadline) {
    info.geometryOk = true;
    const xcb_window_t window = info.window;
    steps.push_back({[&c, window] { return c.pending(xcb_get_geometry(c.raw(), window)); },
                     [&info, deadline](Pending& request) {
                         auto reply = request.take<xcb_get_geometry_reply_t>(deadline);
                         if (!reply) {
                             info.gone =
                                 info.gone || reply.errorCode == badWindow || reply.errorCode == badDrawable;
                             info.geometryOk = false;
                             return;
                         }
                         info.width = reply->width;
                         info.height = reply->height;
                         info.border = reply->border_width;
                     }});
    steps.push_back(
        {[&c, window] { return c.pending(xcb_translate_coordinates(c.raw(), window, c.root(), 0, 0)); },
         [&info, deadline](Pending& request) {
             auto reply = request.take<xcb_translate_coordinates_reply_t>(deadline);
             if (!reply) {
                 info.gone = info.gone || reply.errorCode == badWindow;
                 info.geometryOk = false;
                 return;
             }
             info.rootX = reply->dst_x;
             info.rootY = reply->dst_y;
         }});
    addProperty(steps, c, info, c.atom(Atom::_NET_FRAME_EXTENTS), XCB_ATOM_CARDINAL, 4, info.geometryOk,
                deadline, [&info](const xcb_get_property_reply_t* r) {
                    const auto v = cardinals(r);
                    info.extents = {};
                    for (size_t i = 0; i < std::min<size_t>(v.size(), 4); ++i)
                        info.extents[i] = v[i];
                });
}

} // namespace

qint64 WindowInfo::processKey() const {
    if (pid > 0)
        return pid;
    return -static_cast<qint64>(leader != XCB_NONE ? leader : window);
}

PixelRect WindowInfo::frame() const {
    const int left = static_cast<int>(extents[0]);
    const int right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]);
    const int bottom = static_cast<int>(extents[3]);
    return {rootX - border - left, rootY - border - top, width + 2 * border + left + right,
            height + 2 * border + top + bottom};
}

bool WindowInfo::hasState(xcb_atom_t state) const {
    return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

bool WindowInfo::hasTypeAtom(xcb_atom_t type) const {
    return type != XCB_ATOM_NONE && std::find(types.begin(), types.end(), type) != types.end();
}

void fetchWindows(Connection& c, const std::vector<WindowInfo*>& windows, unsigned fields, Deadline deadline,
                  bool batched) {
    std::vector<Step> steps;
    steps.reserve(windows.size() * 13);
    for (WindowInfo* info : windows) {
        info->gone = false;
        if (fields & Field::identity)
            addIdentity(steps, c, *info, deadline);
        if (fields & Field::kind)
            addKind(steps, c, *info, deadline);
        if (fields & Field::text)
            addText(steps, c, *info, deadline);
        if (fields & Field::geometry)
            addGeometry(steps, c, *info, deadline);
    }
    if (batched) {
        std::vector<Pending> requests;
        requests.reserve(steps.size());
        for (Step& step : steps)
            requests.push_back(step.send());
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i].take(requests[i]);
    } else {
        for (Step& step : steps) {
            Pending request = step.send();
            step.take(request);
        }
    }
}

Pending requestMonitors(Connection& c) {
    if (!c.isUp() || !c.hasRandr15())
        return {};
    return c.pending(xcb_randr_get_monitors(c.raw(), c.root(), 1));
}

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
        info.outputs.assign(outputs, outputs + xcb_randr_monitor_info_outputs_length(m));
        result.push_back(std::move(info));
    }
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

std::optional<std::vector<xcb_window_t>> takeWindowList(Pending& request, Deadline deadline) {
    if (!request.isValid())
        return std::nullopt;
    auto reply = request.take<xcb_get_property_reply_t>(deadline);
    if (reply.status != ReplyStatus::ok)
        return std::nullopt;
    const auto v = cardinals(reply.get());
    return std::vector<xcb_window_t>(v.begin(), v.end());
}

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
    m_listed.erase(window);
}

ConnectionPool::ConnectionPool(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

Connection& ConnectionPool::connection() {
    std::lock_guard lock(m_mutex);
    auto& slot = m_connections[std::this_thread::get_id()];
    if (!slot)
        slot = std::make_unique<Connection>(m_displayName);
    return *slot;
}

QString latin1Text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

} // namespace x11

} // namespace quillamore
