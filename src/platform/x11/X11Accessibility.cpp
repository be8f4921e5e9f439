#include "platform/x11/X11Accessibility.h"

#include "platform/x11/X11EventWatcher.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace quillamore {

namespace {

using x11::Atom;

constexpr auto snapshotLife = std::chrono::seconds(1);
constexpr auto clientsLife = std::chrono::milliseconds(250);

QString subroleOf(const x11::WindowInfo& w, const x11::Connection& c) {
    if (!w.hasType)
        return w.transientFor != XCB_NONE ? QStringLiteral("AXDialog") : ax::standardWindow;
    // The first type we know decides, as the window manager reads the list.
    for (xcb_atom_t type : w.types) {
        if (type == c.atom(Atom::_NET_WM_WINDOW_TYPE_NORMAL))
            return ax::standardWindow;
        if (type == c.atom(Atom::_NET_WM_WINDOW_TYPE_DIALOG))
            return QStringLiteral("AXDialog");
        if (type == c.atom(Atom::_NET_WM_WINDOW_TYPE_UTILITY) ||
            type == c.atom(Atom::_NET_WM_WINDOW_TYPE_TOOLBAR) ||
            type == c.atom(Atom::_NET_WM_WINDOW_TYPE_MENU))
            return QStringLiteral("AXFloatingWindow");
        if (type == c.atom(Atom::_NET_WM_WINDOW_TYPE_SPLASH) ||
            type == c.atom(Atom::_NET_WM_WINDOW_TYPE_DOCK) ||
            type == c.atom(Atom::_NET_WM_WINDOW_TYPE_DESKTOP) ||
            type == c.atom(Atom::_NET_WM_WINDOW_TYPE_NOTIFICATION))
            return QStringLiteral("AXSystemFloatingWindow");
    }
    return QStringLiteral("AXUnknown");
}

ax::Reply success(ax::AnyValue value) {
    return ax::Reply{ax::Error::success, std::move(value)};
}

ax::Reply failure(ax::Error error) {
    return ax::Reply{error, std::monostate{}};
}

unsigned fieldsFor(const QString& attribute) {
    if (attribute == ax::subrole || attribute == ax::windowState)
        return x11::Field::kind;
    if (attribute == ax::identifier || attribute == ax::title)
        return x11::Field::text;
    if (attribute == ax::position || attribute == ax::size)
        return x11::Field::geometry;
    return 0;
}

bool fieldsOk(const x11::WindowInfo& w, unsigned fields) {
    return (!(fields & x11::Field::kind) || w.kindOk) && (!(fields & x11::Field::text) || w.textOk) &&
           (!(fields & x11::Field::geometry) || w.geometryOk);
}

constexpr quint32 maximumDesktop = 1023;

std::atomic<quint64> nextInstance{1};

// The state this thread used last, by instance number: no mutex for the reads of a scan.
struct LastState {
    quint64 instance = 0;
    void* state = nullptr;
};
thread_local LastState lastState;

} // namespace

X11Accessibility::X11Accessibility(x11::ConnectionPool& pool)
    : m_pool(pool)
    , m_instance(nextInstance++) {}

X11Accessibility::ThreadState& X11Accessibility::state() {
    if (lastState.instance == m_instance)
        return *static_cast<ThreadState*>(lastState.state);
    std::lock_guard lock(m_mutex);
    auto& slot = m_states[std::this_thread::get_id()];
    if (!slot) {
        slot = std::make_unique<ThreadState>();
        slot->connection = &m_pool.connection();
    }
    lastState = {m_instance, slot.get()}; // states live as long as the instance
    return *slot;
}

void X11Accessibility::takeEvents(ThreadState& s) {
    x11::Connection& c = *s.connection;
    if (!c.isUp())
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c.raw())) {
        handleEvent(s, event);
        std::free(event);
    }
}

bool X11Accessibility::handleEvent(ThreadState& s, const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
    case XCB_DESTROY_NOTIFY:
        forget(s, reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        return true;
    case XCB_CONFIGURE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        ++s.layout;
        return false;
    case XCB_PROPERTY_NOTIFY: {
        // Window managers and clients change many properties (user time, icons, allowed actions) that
        // no read here depends on; only the ones read make a window's cached answers stale.
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        const x11::Connection& c = *s.connection;
        const xcb_atom_t atom = e->atom;
        const bool kind = atom == c.atom(Atom::_NET_WM_WINDOW_TYPE) || atom == c.atom(Atom::_NET_WM_STATE) ||
                          atom == c.atom(Atom::WM_STATE) || atom == XCB_ATOM_WM_TRANSIENT_FOR ||
                          atom == c.atom(Atom::_NET_WM_DESKTOP);
        const bool read = kind || atom == c.atom(Atom::_NET_WM_NAME) || atom == XCB_ATOM_WM_NAME ||
                          atom == c.atom(Atom::WM_WINDOW_ROLE) || atom == c.atom(Atom::_NET_FRAME_EXTENTS) ||
                          atom == XCB_ATOM_WM_CLASS || atom == c.atom(Atom::_NET_WM_PID) ||
                          atom == c.atom(Atom::WM_CLIENT_LEADER);
        if (const auto it = s.snapshot.find(e->window); read && it != s.snapshot.end())
            it->second.propertiesCurrent = false;
        if (const auto it = s.kinds.find(e->window); kind && it != s.kinds.end())
            it->second.second = false;
        return false;
    }
    default:
        return false;
    }
}

void X11Accessibility::forget(ThreadState& s, xcb_window_t window) {
    m_pool.registry().destroyed(window);
    s.identities.erase(window);
    s.kinds.erase(window);
    s.snapshot.erase(window);
    s.watched.erase(window);
}

void X11Accessibility::watch(ThreadState& s, xcb_window_t window) {
    if (!s.watched.insert(window).second)
        return;
    // An X id can be given to a new window as soon as the old one is gone; its DestroyNotify tells us.
    // PropertyNotify tells which windows' properties a scan must read again.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(s.connection->raw(), window, XCB_CW_EVENT_MASK, &mask);
}

double X11Accessibility::timeoutFor(ThreadState& s, const Element& element) const {
    if (const auto it = s.timeouts.constFind(element); it != s.timeouts.cend())
        return *it;
    std::lock_guard lock(m_mutex);
    return m_globalTimeout;
}

void X11Accessibility::setGlobalMessagingTimeout(float seconds) {
    std::lock_guard lock(m_mutex);
    m_globalTimeout = seconds > 0 ? seconds : 0.35;
}

void X11Accessibility::setMessagingTimeout(const Element& element, float seconds) {
    ThreadState& s = state();
    if (seconds > 0)
        s.timeouts.insert(element, seconds);
    else
        s.timeouts.remove(element);
}

Trust X11Accessibility::isProcessTrusted() {
    ThreadState& s = state();
    if (!s.connection->isUp()) {
        s.trusted = false;
        return Trust::untrusted;
    }
    // Idle costs nothing: a window manager the watcher saw no event about is still there, or still gone.
    std::optional<quint64> generation;
    if (m_watcher && m_watcher->isRunning() && QThread::currentThread() == m_watcher->thread()) {
        m_watcher->takeEvents();
        generation = m_watcher->windowManagerGeneration();
        if (s.trusted && s.trustedGeneration == *generation)
            return *s.trusted ? Trust::trusted : Trust::untrusted;
    }
    std::optional<bool> answer = readTrust(s);
    // Access falls only on a second look: the first may have raced a window manager taking over.
    if (answer == false && s.trusted != false)
        answer = readTrust(s);
    if (!answer)
        return Trust::unknown;
    s.trusted = answer;
    s.trustedGeneration = generation.value_or(0);
    return *answer ? Trust::trusted : Trust::untrusted;
}

std::optional<quint64> X11Accessibility::windowsGeneration() {
    if (!m_watcher || !m_watcher->isRunning() || QThread::currentThread() != m_watcher->thread())
        return std::nullopt;
    m_watcher->takeEvents();
    return m_watcher->windowsGeneration();
}

std::optional<bool> X11Accessibility::readTrust(ThreadState& s) {
    x11::Connection& c = *s.connection;
    const x11::Deadline deadline = x11::deadlineAfter(timeoutFor(s, {}));
    x11::Pending checkRequest =
        c.getProperty(c.root(), c.atom(Atom::_NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    x11::Pending supportedRequest =
        c.getProperty(c.root(), c.atom(Atom::_NET_SUPPORTED), XCB_ATOM_ATOM, 4096);
    auto check = checkRequest.take<xcb_get_property_reply_t>(deadline);
    auto supported = supportedRequest.take<xcb_get_property_reply_t>(deadline);
    // The replies read the events queued ahead of them: no backlog on a thread that only asks this.
    takeEvents(s);
    // A late or missing answer says nothing about the window manager.
    if (check.status != x11::ReplyStatus::ok || supported.status != x11::ReplyStatus::ok)
        return std::nullopt;
    const auto checkWindow = x11::cardinals(check.get());
    const auto atoms = x11::cardinals(supported.get());
    if (checkWindow.empty() ||
        std::find(atoms.begin(), atoms.end(), c.atom(Atom::_NET_CLIENT_LIST)) == atoms.end())
        return false;
    // A window manager that quit leaves its stale property on the root; its own window tells.
    x11::Pending selfRequest =
        c.getProperty(checkWindow.front(), c.atom(Atom::_NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    auto self = selfRequest.take<xcb_get_property_reply_t>(deadline);
    if (self.status == x11::ReplyStatus::error)
        return false; // the check window is gone, and its window manager with it
    if (self.status != x11::ReplyStatus::ok)
        return std::nullopt;
    const auto selfWindow = x11::cardinals(self.get());
    return !selfWindow.empty() && selfWindow.front() == checkWindow.front();
}

void X11Accessibility::requestTrust() {
    // There is no permission to ask for on X11; the caller explains what is missing.
}

Element X11Accessibility::applicationElement(qint32 pid) {
    return Element{Element::Kind::application, pid, 0};
}

Element X11Accessibility::windowElement(xcb_window_t window) {
    return Element{Element::Kind::window, qint64(window), m_pool.registry().lifetime(window)};
}

std::optional<x11::PixelRect> X11Accessibility::primaryRect(ThreadState& s, x11::Deadline deadline) {
    if (m_batching && s.primary && x11::Clock::now() - s.primaryFetched < snapshotLife)
        return s.primary;
    x11::Connection& c = *s.connection;
    if (c.isUp() && !c.hasRandr15())
        return x11::PixelRect{}; // no monitors to speak of: the root is the desk
    const auto monitors = x11::readMonitors(c, deadline);
    if (!monitors || monitors->empty())
        return std::nullopt;
    s.primary = monitors->front().rect;
    s.primaryFetched = x11::Clock::now();
    return s.primary;
}

bool X11Accessibility::readDesktops(ThreadState& s, x11::Deadline deadline) {
    // One read serves a scan's windows; switching workspaces is rarer than that.
    if (s.desktopsFetched && x11::Clock::now() - *s.desktopsFetched < clientsLife)
        return true;
    x11::Connection& c = *s.connection;
    x11::Pending currentRequest =
        c.getProperty(c.root(), c.atom(Atom::_NET_CURRENT_DESKTOP), XCB_ATOM_CARDINAL, 1);
    x11::Pending countRequest =
        c.getProperty(c.root(), c.atom(Atom::_NET_NUMBER_OF_DESKTOPS), XCB_ATOM_CARDINAL, 1);
    auto current = currentRequest.take<xcb_get_property_reply_t>(deadline);
    auto count = countRequest.take<xcb_get_property_reply_t>(deadline);
    if (current.status != x11::ReplyStatus::ok || count.status != x11::ReplyStatus::ok)
        return false;
    // a window manager without workspaces answers with no property
    const auto first = [](const auto& reply) {
        const auto values = x11::cardinals(reply.get());
        return values.empty() ? std::nullopt : std::optional<quint32>(values.front());
    };
    s.currentDesktop = first(current);
    s.desktopCount = first(count);
    s.desktopsFetched = x11::Clock::now();
    return true;
}

WindowState X11Accessibility::stateOf(const ThreadState& s, const x11::WindowInfo& info) const {
    const x11::Connection& c = *s.connection;
    WindowState state;
    state.maximizedVertically = info.hasState(c.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT));
    state.maximizedHorizontally = info.hasState(c.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ));
    state.fullScreen = info.hasState(c.atom(Atom::_NET_WM_STATE_FULLSCREEN));
    state.sticky = info.desktop == allDesktops;
    if (info.desktop && !state.sticky && *info.desktop <= maximumDesktop)
        state.workspace = int(*info.desktop);
    // Window managers mark windows of the other workspaces, and shaded ones, iconic too; only the
    // hidden state, or iconic on the workspace in view, is the user's minimizing.
    const bool elsewhere =
        !state.sticky && info.desktop && s.currentDesktop && *info.desktop != *s.currentDesktop;
    constexpr quint32 iconic = 3;
    state.minimized =
        info.hasState(c.atom(Atom::_NET_WM_STATE_HIDDEN)) ||
        (info.wmState == iconic && !elsewhere && !info.hasState(c.atom(Atom::_NET_WM_STATE_SHADED)));
    return state;
}

ax::Reply X11Accessibility::copyAttribute(const Element& element, const QString& attribute) {
    ThreadState& s = state();
    if (!s.connection->isUp())
        return failure(ax::Error::cannotComplete);
    switch (element.kind) {
    case Element::Kind::application:
        if (attribute == ax::windows)
            return windowsOf(s, element);
        if (attribute == ax::focusedWindow)
            return focusedWindowOf(s, element);
        return failure(ax::Error::attributeUnsupported);
    case Element::Kind::window:
        return windowAttribute(s, element, attribute);
    case Element::Kind::none:
        break;
    }
    return failure(ax::Error::illegalArgument);
}

ax::Reply X11Accessibility::windowsOf(ThreadState& s, const Element& app) {
    x11::Connection& c = *s.connection;
    const x11::Deadline deadline = x11::deadlineAfter(timeoutFor(s, app));
    if (m_batching && !s.rootWatched) {
        // Frames the window manager moves are children of the root: their ConfigureNotify comes here.
        // Selected only by a thread that scans, as it takes the events at every scan.
        s.rootWatched = true;
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c.raw(), c.root(), XCB_CW_EVENT_MASK, &mask);
    }
    // One scan asks for every application's windows in a row, right after the application list.
    const bool listFresh =
        m_batching && !s.clients.empty() && x11::Clock::now() - s.clientsFetched < clientsLife;
    // The primary's place is read once a scan too: a monitor change moves every global coordinate.
    x11::Pending listRequest = listFresh ? x11::Pending{} : x11::requestClientList(c);
    const bool primaryCurrent = listFresh && s.primary && s.primaryFetched >= s.clientsFetched;
    x11::Pending monitorsRequest = m_batching && !primaryCurrent ? x11::requestMonitors(c) : x11::Pending{};
    const auto clients = listFresh ? std::optional<std::vector<xcb_window_t>>(s.clients)
                                   : x11::takeWindowList(listRequest, deadline);
    if (!clients)
        return failure(ax::Error::cannotComplete);
    // Every window destroyed before the list was read has its DestroyNotify queued ahead of the reply.
    takeEvents(s);
    m_pool.registry().listed(*clients);
    for (xcb_window_t w : *clients)
        watch(s, w);
    if (const auto monitors = x11::takeMonitors(monitorsRequest, deadline); monitors && !monitors->empty()) {
        s.primary = monitors->front().rect;
        s.primaryFetched = x11::Clock::now();
    }

    std::vector<x11::WindowInfo> uncached;
    std::vector<x11::WindowInfo*> ask;
    if (m_batching) {
        std::unordered_set<xcb_window_t> present(clients->begin(), clients->end());
        std::erase_if(s.identities, [&](const auto& item) { return !present.contains(item.first); });
        for (xcb_window_t w : *clients) {
            auto [it, inserted] = s.identities.try_emplace(w, x11::WindowInfo::of(w));
            if (inserted || !it->second.identityOk)
                ask.push_back(&it->second);
        }
    } else {
        uncached.reserve(clients->size());
        for (xcb_window_t w : *clients)
            uncached.push_back(x11::WindowInfo::of(w));
        for (auto& w : uncached)
            ask.push_back(&w);
    }
    x11::fetchWindows(c, ask, x11::Field::identity, deadline, m_batching);

    std::vector<xcb_window_t> members;
    for (xcb_window_t w : *clients) {
        const x11::WindowInfo* info = nullptr;
        if (m_batching) {
            info = &s.identities[w];
        } else {
            info = &*std::find_if(uncached.begin(), uncached.end(),
                                  [w](const auto& i) { return i.window == w; });
        }
        if (info->identityOk && !info->gone && info->processKey() == app.key)
            members.push_back(w);
    }

    if (m_batching) {
        // Everything the per-window reads of a scan ask for, in one round trip. What a window's events
        // say is unchanged is not read again: every change made before the client list was read has its
        // event queued ahead of the list's reply, and the events are taken above. Properties have their
        // PropertyNotify; a place in root coordinates changes only with a ConfigureNotify of the frame
        // (a child of the root) or of the client, real or sent by the window manager.
        std::vector<x11::WindowInfo*> all;
        std::vector<x11::WindowInfo*> placed;
        all.reserve(members.size());
        placed.reserve(members.size());
        const auto now = x11::Clock::now();
        for (xcb_window_t w : members) {
            Entry& entry = s.snapshot[w];
            const x11::WindowInfo& known = entry.info;
            const bool reuse = entry.propertiesCurrent && known.window == w && !known.gone && known.kindOk &&
                               known.textOk && known.geometryOk;
            if (!reuse) {
                entry.info = x11::WindowInfo::of(w);
                all.push_back(&entry.info);
            } else if (entry.layout != s.layout) {
                placed.push_back(&entry.info);
            }
            entry.fetched = now;
            entry.propertiesCurrent = true;
            entry.layout = s.layout;
        }
        // Both lists go out before the first reply is awaited.
        x11::fetchWindows(c, all, x11::Field::kind | x11::Field::text | x11::Field::geometry, deadline, true,
                          placed, x11::Field::placement);
        for (const x11::WindowInfo* info : all)
            if (!info->kindOk || !info->textOk || !info->geometryOk || info->gone)
                s.snapshot[info->window].propertiesCurrent = false;
        for (const x11::WindowInfo* info : placed)
            if (!info->geometryOk || info->gone)
                s.snapshot[info->window].propertiesCurrent = false;
    }

    QList<Element> result;
    result.reserve(qsizetype(members.size()));
    for (xcb_window_t w : members)
        result.append(windowElement(w));
    return success(result);
}

void X11Accessibility::describeClients(std::vector<x11::WindowInfo>& windows, x11::Deadline deadline) {
    ThreadState& s = state();
    x11::Connection& c = *s.connection;
    std::vector<x11::WindowInfo*> all;
    // Only the scanning thread takes its events often enough to keep a cache; any other thread's
    // connection would pile up the events of windows it watched.
    if (!m_batching || !s.rootWatched) {
        for (auto& w : windows)
            all.push_back(&w);
        x11::fetchWindows(c, all, x11::Field::identity | x11::Field::kind, deadline);
        return;
    }
    takeEvents(s);
    s.clients.clear();
    for (const auto& w : windows)
        s.clients.push_back(w.window);
    s.clientsFetched = x11::Clock::now();
    std::unordered_set<xcb_window_t> present;
    std::vector<x11::WindowInfo*> identities;
    std::vector<x11::WindowInfo*> kinds;
    for (const auto& w : windows) {
        present.insert(w.window);
        // watched before it is read, so a change after the read has its event
        watch(s, w.window);
        auto [identity, newIdentity] = s.identities.try_emplace(w.window, x11::WindowInfo::of(w.window));
        if (newIdentity || !identity->second.identityOk)
            identities.push_back(&identity->second);
        auto& [kind, current] = s.kinds[w.window];
        if (!current || kind.window != w.window || !kind.kindOk || kind.gone) {
            kind = x11::WindowInfo::of(w.window);
            current = true;
            kinds.push_back(&kind);
        }
    }
    std::erase_if(s.kinds, [&](const auto& item) { return !present.contains(item.first); });
    x11::fetchWindows(c, identities, x11::Field::identity, deadline, true, kinds, x11::Field::kind);
    for (const x11::WindowInfo* kind : kinds) {
        if (!kind->kindOk || kind->gone)
            s.kinds[kind->window].second = false;
    }
    for (auto& w : windows) {
        const x11::WindowInfo& identity = s.identities[w.window];
        const x11::WindowInfo& kind = s.kinds[w.window].first;
        w.gone = identity.gone || kind.gone;
        w.identityOk = identity.identityOk;
        w.pid = identity.pid;
        w.leader = identity.leader;
        w.hasClass = identity.hasClass;
        w.classInstance = identity.classInstance;
        w.className = identity.className;
        w.kindOk = kind.kindOk;
        w.hasType = kind.hasType;
        w.types = kind.types;
        w.transientFor = kind.transientFor;
        w.states = kind.states;
        w.wmState = kind.wmState;
        w.desktop = kind.desktop;
    }
}

ax::Reply X11Accessibility::focusedWindowOf(ThreadState& s, const Element& app) {
    x11::Connection& c = *s.connection;
    const x11::Deadline deadline = x11::deadlineAfter(timeoutFor(s, app));
    x11::Pending activeRequest =
        c.getProperty(c.root(), c.atom(Atom::_NET_ACTIVE_WINDOW), XCB_ATOM_WINDOW, 1);
    x11::Pending listRequest = x11::requestClientList(c);
    auto active = activeRequest.take<xcb_get_property_reply_t>(deadline);
    const auto clients = x11::takeWindowList(listRequest, deadline);
    if (active.status != x11::ReplyStatus::ok || !clients)
        return failure(ax::Error::cannotComplete);
    takeEvents(s);
    m_pool.registry().listed(*clients);
    const auto activeWindow = x11::cardinals(active.get());
    if (activeWindow.empty() || activeWindow.front() == XCB_NONE ||
        std::find(clients->begin(), clients->end(), activeWindow.front()) == clients->end())
        return failure(ax::Error::noValue);
    auto info = x11::WindowInfo::of(activeWindow.front());
    x11::fetchWindows(c, {&info}, x11::Field::identity, deadline);
    if (info.gone)
        return failure(ax::Error::noValue);
    if (!info.identityOk)
        return failure(ax::Error::cannotComplete);
    if (info.processKey() != app.key)
        return failure(ax::Error::noValue);
    return success(windowElement(info.window));
}

ax::Reply X11Accessibility::windowAttribute(ThreadState& s, const Element& window, const QString& attribute) {
    const unsigned fields = fieldsFor(attribute);
    if (!fields)
        return failure(ax::Error::attributeUnsupported);
    const auto xid = static_cast<xcb_window_t>(window.key);
    if (!m_pool.registry().isCurrent(xid, window.lifetime))
        return failure(ax::Error::invalidElement);

    // Only a read that asks the server needs the deadline, and the registry again after its events.
    std::optional<x11::Deadline> deadline;
    const auto deadlineNow = [&] {
        if (!deadline)
            deadline = x11::deadlineAfter(timeoutFor(s, window));
        return *deadline;
    };
    const x11::WindowInfo* info = nullptr;
    std::optional<x11::WindowInfo> fresh;
    if (m_batching) {
        const auto it = s.snapshot.find(xid);
        if (it != s.snapshot.end() && x11::Clock::now() - it->second.fetched < snapshotLife &&
            fieldsOk(it->second.info, fields))
            info = &it->second.info;
    }
    if (!info) {
        fresh = x11::WindowInfo::of(xid);
        x11::fetchWindows(*s.connection, {&*fresh}, fields, deadlineNow(), m_batching);
        takeEvents(s);
        info = &*fresh;
    }
    if (info->gone || (fresh && !m_pool.registry().isCurrent(xid, window.lifetime))) {
        m_pool.registry().destroyed(xid);
        s.snapshot.erase(xid);
        return failure(ax::Error::invalidElement);
    }
    if (!fieldsOk(*info, fields))
        return failure(ax::Error::cannotComplete);

    const x11::Connection& c = *s.connection;
    if (attribute == ax::subrole)
        return success(subroleOf(*info, c));
    if (attribute == ax::windowState) {
        // iconic on another workspace is not minimized: that needs the current workspace
        if (!readDesktops(s, deadlineNow()))
            return failure(ax::Error::cannotComplete);
        return success(stateOf(s, *info));
    }
    if (attribute == ax::identifier)
        return info->role ? success(*info->role) : failure(ax::Error::noValue);
    if (attribute == ax::title)
        return info->title ? success(*info->title) : failure(ax::Error::noValue);

    const x11::PixelRect frame = info->frame();
    if (attribute == ax::size)
        return success(ax::Value{ax::Size{double(frame.width), double(frame.height)}});
    const auto primary = primaryRect(s, deadlineNow());
    if (!primary)
        return failure(ax::Error::cannotComplete);
    return success(ax::Value{ax::Point{double(frame.x - primary->x), double(frame.y - primary->y)}});
}

} // namespace quillamore
