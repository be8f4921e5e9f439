#include "platform/x11/X11Accessibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace quillamore {

namespace {

using x11::Atom;

constexpr auto settleQuiet = std::chrono::milliseconds(60);

void sendToRoot(x11::Connection& c, xcb_window_t window, xcb_atom_t type, std::array<quint32, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(c.raw(), 0, c.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

enum StateAction : quint32 { removeState = 0, addState = 1 };

void sendState(x11::Connection& c, xcb_window_t window, StateAction action, xcb_atom_t first,
               xcb_atom_t second = XCB_ATOM_NONE) {
    constexpr quint32 fromPager = 2;
    sendToRoot(c, window, c.atom(Atom::_NET_WM_STATE), {action, first, second, fromPager, 0});
}

// NorthWest gravity: x and y name the outer corner of the frame; width and height the client's inside,
// so the frame extents and the client's own border come off. Only the parts asked for change.
void sendGeometry(x11::Connection& c, const x11::WindowInfo& info, const x11::PixelRect& target, bool x,
                  bool y, bool width, bool height) {
    const auto& e = info.extents;
    constexpr quint32 northWest = 1;
    constexpr quint32 fromPager = 2u << 12;
    quint32 flags = northWest | fromPager;
    flags |= (x ? 1u << 8 : 0u) | (y ? 1u << 9 : 0u) | (width ? 1u << 10 : 0u) | (height ? 1u << 11 : 0u);
    const int clientWidth = std::max(1, target.width - int(e[0] + e[1]) - 2 * info.border);
    const int clientHeight = std::max(1, target.height - int(e[2] + e[3]) - 2 * info.border);
    sendToRoot(c, info.window, c.atom(Atom::_NET_MOVERESIZE_WINDOW),
               {flags, quint32(target.x), quint32(target.y), quint32(clientWidth), quint32(clientHeight)});
}

// What a window keeps against a move: a full-screen or maximized one leaves that state to move, or to
// take other maximized directions.
struct Leaving {
    bool fullScreen = false;
    bool maximized = false;
    bool any() const { return fullScreen || maximized; }
};

Leaving leaving(const WindowState& now, const WindowState& wanted, bool frameRight) {
    Leaving l;
    l.fullScreen = now.fullScreen && (!wanted.fullScreen || !frameRight);
    l.maximized = now.maximized() && (!frameRight || now.maximizedVertically != wanted.maximizedVertically ||
                                      now.maximizedHorizontally != wanted.maximizedHorizontally);
    return l;
}

void sendLeaving(x11::Connection& c, xcb_window_t window, const Leaving& l) {
    if (l.fullScreen)
        sendState(c, window, removeState, c.atom(Atom::_NET_WM_STATE_FULLSCREEN));
    if (l.maximized)
        sendState(c, window, removeState, c.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT),
                  c.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ));
}

// The window that has the focus; nothing when the server did not answer.
std::optional<xcb_window_t> activeWindow(x11::Connection& c, x11::Deadline deadline) {
    x11::Pending request = c.getProperty(c.root(), c.atom(Atom::_NET_ACTIVE_WINDOW), XCB_ATOM_WINDOW, 1);
    auto reply = request.take<xcb_get_property_reply_t>(deadline);
    if (reply.status != x11::ReplyStatus::ok)
        return std::nullopt;
    const auto values = x11::cardinals(reply.get());
    return values.empty() ? xcb_window_t(XCB_NONE) : xcb_window_t(values.front());
}

} // namespace

ax::Error X11Accessibility::setAttribute(const Element& element, const QString& attribute,
                                         const ax::Value& value) {
    if (element.kind != Element::Kind::window)
        return ax::Error::illegalArgument;
    ThreadState& s = state();
    if (!s.connection->isUp())
        return ax::Error::cannotComplete;
    if (attribute == ax::position) {
        if (const auto* point = std::get_if<ax::Point>(&value.data))
            return moveWindow(s, element, *point, std::nullopt);
    } else if (attribute == ax::size) {
        if (const auto* size = std::get_if<ax::Size>(&value.data))
            return moveWindow(s, element, std::nullopt, *size);
    } else {
        return ax::Error::attributeUnsupported;
    }
    return ax::Error::illegalArgument;
}

ax::Error X11Accessibility::moveWindow(ThreadState& s, const Element& window,
                                       std::optional<ax::Point> position, std::optional<ax::Size> size) {
    const auto xid = static_cast<xcb_window_t>(window.key);
    if (!m_pool.registry().isCurrent(xid, window.lifetime))
        return ax::Error::invalidElement;
    x11::Connection& c = *s.connection;
    s.snapshot.erase(xid); // whatever we knew of its geometry is about to be wrong

    const x11::Deadline deadline = x11::deadlineAfter(timeoutFor(s, window));
    auto info = x11::WindowInfo::of(xid);
    x11::fetchWindows(c, {&info}, x11::Field::kind | x11::Field::geometry, deadline);
    const auto primary = primaryRect(s, deadline);
    if (info.gone) {
        m_pool.registry().destroyed(xid);
        return ax::Error::invalidElement;
    }
    if (!info.kindOk || !info.geometryOk || !primary)
        return ax::Error::cannotComplete;

    const x11::PixelRect current = info.frame();
    x11::PixelRect target = current;
    if (position) {
        if (!std::isfinite(position->x) || !std::isfinite(position->y))
            return ax::Error::illegalArgument;
        target.x = int(std::lround(position->x)) + primary->x;
        target.y = int(std::lround(position->y)) + primary->y;
    }
    if (size) {
        if (!std::isfinite(size->width) || !std::isfinite(size->height) || size->width < 1 ||
            size->height < 1)
            return ax::Error::illegalArgument;
        target.width = int(std::lround(size->width));
        target.height = int(std::lround(size->height));
    }
    // Position, size, position again: a request that changes nothing costs only the read above.
    if (target == current)
        return ax::Error::success;

    watch(s, xid);
    sendMoveResize(c, info, target, position.has_value(), size.has_value());
    c.flush();

    // The window manager may still be applying the move; wait for its ConfigureNotify before reading back.
    awaitGeometry(s, xid, target, position.has_value(), x11::deadlineAfter(m_settleTimeout));
    return ax::Error::success;
}

QList<ax::Error> X11Accessibility::setFrames(const QList<FrameRequest>& requests) {
    QList<ax::Error> answers(requests.size(), ax::Error::success);
    ThreadState& s = state();
    if (!s.connection->isUp()) {
        answers.fill(ax::Error::cannotComplete);
        return answers;
    }
    x11::Connection& c = *s.connection;

    std::vector<x11::WindowInfo> infos;
    std::vector<qsizetype> requestOf; // the request each entry of `infos` answers
    infos.reserve(size_t(requests.size()));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const FrameRequest& r = requests[i];
        const Rect& f = r.frame;
        const auto xid = static_cast<xcb_window_t>(r.window.key);
        if (r.window.kind != Element::Kind::window || !std::isfinite(f.x) || !std::isfinite(f.y) ||
            !std::isfinite(f.width) || !std::isfinite(f.height) || f.width < 1 || f.height < 1) {
            answers[i] = ax::Error::illegalArgument;
        } else if (!m_pool.registry().isCurrent(xid, r.window.lifetime)) {
            answers[i] = ax::Error::invalidElement;
        } else {
            s.snapshot.erase(xid); // whatever we knew of its geometry is about to be wrong
            infos.push_back(x11::WindowInfo::of(xid));
            requestOf.push_back(i);
        }
    }
    if (infos.empty())
        return answers;

    std::vector<x11::WindowInfo*> all;
    for (x11::WindowInfo& info : infos)
        all.push_back(&info);
    const x11::Deadline deadline = x11::deadlineAfter(timeoutFor(s, {}));
    x11::fetchWindows(c, all, x11::Field::kind | x11::Field::geometry, deadline);
    const auto primary = primaryRect(s, deadline);
    const bool desktopsKnown = readDesktops(s, deadline);
    const std::optional<xcb_window_t> focusBefore = activeWindow(c, deadline);
    // Window managers hand the focus to a window that goes full-screen (openbox does), and name it on the
    // root only once the server told them, which on a loaded machine can be long after the state shows.
    bool enteringFullScreen = false;
    // The user's window is handed the focus back unless this placement hides it or sends it elsewhere.
    bool focusStays = true;
    std::vector<PendingMove> minimizeLater;

    // Windows that must leave full-screen or maximized to move do so first, and are read again once the
    // window manager has given back their own frame: their decorations change with the state, and the
    // size asked for the client depends on them.
    if (desktopsKnown && primary) {
        std::vector<PendingMove> waiting;
        std::vector<x11::WindowInfo*> reread;
        for (size_t k = 0; k < infos.size(); ++k) {
            x11::WindowInfo& info = infos[k];
            const FrameRequest& r = requests[requestOf[k]];
            if (info.gone || !info.kindOk || !info.geometryOk || !r.state)
                continue;
            const Rect& f = r.frame;
            const x11::PixelRect target{int(std::lround(f.x)) + primary->x,
                                        int(std::lround(f.y)) + primary->y, int(std::lround(f.width)),
                                        int(std::lround(f.height))};
            const WindowState now = stateOf(s, info);
            const Leaving left = leaving(now, *r.state, info.frame() == target);
            if (!left.any())
                continue;
            watch(s, info.window);
            sendLeaving(c, info.window, left);
            WindowState after = now;
            after.fullScreen = now.fullScreen && !left.fullScreen;
            after.maximizedVertically = now.maximizedVertically && !left.maximized;
            after.maximizedHorizontally = now.maximizedHorizontally && !left.maximized;
            waiting.push_back(PendingMove{info.window, target, false, after, true, std::nullopt, 0});
            reread.push_back(&info);
        }
        if (!waiting.empty()) {
            c.flush();
            awaitGeometries(s, waiting, x11::deadlineAfter(m_settleTimeout));
            x11::fetchWindows(c, reread, x11::Field::kind | x11::Field::geometry,
                              x11::deadlineAfter(timeoutFor(s, {})));
        }
    }

    std::vector<PendingMove> pending;
    for (size_t k = 0; k < infos.size(); ++k) {
        const x11::WindowInfo& info = infos[k];
        ax::Error& answer = answers[requestOf[k]];
        if (info.gone) {
            m_pool.registry().destroyed(info.window);
            answer = ax::Error::invalidElement;
            continue;
        }
        if (!info.kindOk || !info.geometryOk || !primary) {
            answer = ax::Error::cannotComplete;
            continue;
        }
        const FrameRequest& r = requests[requestOf[k]];
        const Rect& f = r.frame;
        const x11::PixelRect target{int(std::lround(f.x)) + primary->x, int(std::lround(f.y)) + primary->y,
                                    int(std::lround(f.width)), int(std::lround(f.height))};
        if (!r.state) {
            if (target == info.frame())
                continue;
            watch(s, info.window);
            sendMoveResize(c, info, target, true, true);
            pending.push_back(
                PendingMove{info.window, target, false, std::nullopt, false, info.extents, info.border});
            continue;
        }
        // without the workspace in view, a window iconic elsewhere could not be told from a minimized one
        if (!desktopsKnown) {
            answer = ax::Error::cannotComplete;
            continue;
        }
        const WindowState now = stateOf(s, info);
        if (now == *r.state && target == info.frame())
            continue;
        watch(s, info.window);
        enteringFullScreen = enteringFullScreen || (r.state->fullScreen && !now.fullScreen);
        if (focusBefore == info.window)
            focusStays = !r.state->minimized && (r.state->sticky || !r.state->workspace ||
                                                 quint32(*r.state->workspace) == s.currentDesktop);
        sendPlacement(c, info, now, *r.state, target, s);
        // A window that hides while the window manager still moves it can be left elsewhere (openbox's
        // minimizing slides the frame from where it stood): it is minimized once it stands at its frame.
        WindowState first = *r.state;
        if (r.state->minimized && !now.minimized && target != info.frame()) {
            first.minimized = false;
            minimizeLater.push_back(PendingMove{info.window, target, false, r.state, false, std::nullopt, 0});
        }
        // a plain window that keeps its state is placed once its frame is
        const bool frameDecides = now == first && !now.maximized() && !now.fullScreen && !now.minimized;
        pending.push_back(PendingMove{info.window, target, false, first, false,
                                      frameDecides ? std::optional(info.extents) : std::nullopt,
                                      info.border});
    }
    if (pending.empty())
        return answers;
    c.flush();
    std::vector<xcb_window_t> sent;
    for (const PendingMove& p : pending)
        sent.push_back(p.window);

    // The window manager applies the requests one after another; the wait grows with their number.
    const auto wait = [&] { return x11::deadlineAfter(m_settleTimeout + 0.004 * double(pending.size())); };
    awaitGeometries(s, pending, wait());
    // A window manager that kept the old position because the new size did not fit there takes the
    // position now that the size is right.
    if (!pending.empty()) {
        std::vector<x11::WindowInfo> again;
        for (const PendingMove& p : pending)
            again.push_back(x11::WindowInfo::of(p.window));
        std::vector<x11::WindowInfo*> pointers;
        for (x11::WindowInfo& info : again)
            pointers.push_back(&info);
        x11::fetchWindows(c, pointers, x11::Field::geometry, x11::deadlineAfter(timeoutFor(s, {})));
        std::vector<PendingMove> retry;
        for (size_t k = 0; k < again.size(); ++k) {
            if (again[k].gone || !again[k].geometryOk || again[k].frame() == pending[k].target)
                continue;
            // a window that fills its display, or is hidden, takes no frame of its own
            const std::optional<WindowState>& wanted = pending[k].state;
            if (wanted && (wanted->maximized() || wanted->fullScreen || wanted->minimized))
                continue;
            sendGeometry(c, again[k], pending[k].target, true, true, true, true);
            retry.push_back(PendingMove{pending[k].window, pending[k].target, false, wanted, false,
                                        pending[k].extents, pending[k].border});
        }
        c.flush();
        pending = std::move(retry);
        if (!pending.empty())
            awaitGeometries(s, pending, wait());
    }

    if (!minimizeLater.empty()) {
        for (const PendingMove& p : minimizeLater) {
            constexpr quint32 iconicState = 3;
            sendToRoot(c, p.window, c.atom(Atom::WM_CHANGE_STATE), {iconicState, 0, 0, 0, 0});
        }
        c.flush();
        // Minimizing may be animated (openbox slides the frame away and back): the frame stands where it
        // belongs once that is over. A window already there ends the wait at once.
        constexpr double animation = 0.5;
        awaitGeometries(s, minimizeLater, x11::deadlineAfter(m_settleTimeout + animation));
    }

    // The user's window gets the focus back, as a pager would give it. After a window entered full-screen
    // it is asked for even while the old focus still shows: the window manager takes the requests in the
    // order they were sent, so it comes after any focus the full-screen request gave away. A focus the
    // user moved elsewhere meanwhile is left alone.
    if (focusBefore && *focusBefore != XCB_NONE && focusStays) {
        const std::optional<xcb_window_t> focusAfter = activeWindow(c, x11::deadlineAfter(timeoutFor(s, {})));
        const bool toOurs = focusAfter && std::find(sent.begin(), sent.end(), *focusAfter) != sent.end();
        // between the focus leaving one window and the window manager naming the next, the root names none
        const bool inFlux = focusAfter && (*focusAfter == *focusBefore || *focusAfter == XCB_NONE);
        if (focusAfter &&
            ((*focusAfter != *focusBefore && toOurs) || (enteringFullScreen && (inFlux || toOurs)))) {
            constexpr quint32 fromPager = 2;
            sendToRoot(c, *focusBefore, c.atom(Atom::_NET_ACTIVE_WINDOW),
                       {fromPager, XCB_CURRENT_TIME, 0, 0, 0});
            c.flush();
        }
    }

    // Every moved window is read back next: one round trip for all of them, kept for those reads.
    takeEvents(s);
    std::vector<x11::WindowInfo> after;
    after.reserve(sent.size());
    for (xcb_window_t w : sent)
        after.push_back(x11::WindowInfo::of(w));
    std::vector<x11::WindowInfo*> pointers;
    for (x11::WindowInfo& info : after)
        pointers.push_back(&info);
    x11::fetchWindows(c, pointers, x11::Field::geometry | x11::Field::kind,
                      x11::deadlineAfter(timeoutFor(s, {})));
    const auto now = x11::Clock::now();
    for (x11::WindowInfo& info : after) {
        if (info.gone || !info.geometryOk)
            continue;
        Entry& entry = s.snapshot[info.window];
        entry.info = std::move(info);
        entry.fetched = now;
        entry.propertiesCurrent = false; // only the geometry and state were read
        entry.layout = s.layout;
    }
    return answers;
}

void X11Accessibility::sendMoveResize(x11::Connection& c, const x11::WindowInfo& info,
                                      const x11::PixelRect& target, bool position, bool size) {
    // a maximized window would keep its maximized frame
    if (info.hasState(c.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT)) ||
        info.hasState(c.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ)))
        sendState(c, info.window, removeState, c.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT),
                  c.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ));
    sendGeometry(c, info, target, position, position, size, size);
}

void X11Accessibility::sendPlacement(x11::Connection& c, const x11::WindowInfo& info, const WindowState& now,
                                     const WindowState& wanted, const x11::PixelRect& target,
                                     const ThreadState& s) const {
    const xcb_window_t w = info.window;
    const bool frameRight = info.frame() == target;

    // The workspace first: moving it there changes neither the one in view nor the focus.
    std::optional<quint32> desktop;
    if (wanted.sticky && !now.sticky)
        desktop = allDesktops;
    else if (!wanted.sticky && wanted.workspace && (now.sticky || now.workspace != wanted.workspace) &&
             (!s.desktopCount || quint32(*wanted.workspace) < *s.desktopCount))
        desktop = quint32(*wanted.workspace);
    if (desktop) {
        constexpr quint32 fromPager = 2;
        sendToRoot(c, w, c.atom(Atom::_NET_WM_DESKTOP), {*desktop, fromPager, 0, 0, 0});
    }

    // A full-screen or maximized window keeps its frame against any move: it leaves that state to move,
    // and the window manager gives back its own frame, which the move then carries to the other display.
    // (setFrames has it leave first and reads it again; this is for a window manager that was slow.)
    const Leaving left = leaving(now, wanted, frameRight);
    sendLeaving(c, w, left);
    const bool leaveFullScreen = left.fullScreen;
    const bool leaveMaximized = left.maximized;

    // Only the directions the window keeps as its own take the frame; the rest the display decides.
    if (!frameRight) {
        const bool fills = wanted.fullScreen || (wanted.maximizedVertically && wanted.maximizedHorizontally);
        if (fills)
            sendGeometry(c, info, target, true, true, false, false);
        else
            sendGeometry(c, info, target, true, true, !wanted.maximizedHorizontally,
                         !wanted.maximizedVertically);
    }

    if (wanted.fullScreen && (leaveFullScreen || !now.fullScreen))
        sendState(c, w, addState, c.atom(Atom::_NET_WM_STATE_FULLSCREEN));
    if (wanted.maximized() && (leaveMaximized || !now.maximized())) {
        const xcb_atom_t vertical = c.atom(Atom::_NET_WM_STATE_MAXIMIZED_VERT);
        const xcb_atom_t horizontal = c.atom(Atom::_NET_WM_STATE_MAXIMIZED_HORZ);
        if (wanted.maximizedVertically)
            sendState(c, w, addState, vertical,
                      wanted.maximizedHorizontally ? horizontal : xcb_atom_t(XCB_ATOM_NONE));
        else
            sendState(c, w, addState, horizontal);
    }

    // Minimized once the move is done (setFrames waits for it), so it shows again where it belongs.
    // Showing a window is only ever asked to undo the program's own minimizing, and through the state,
    // which focuses nothing.
    if (wanted.minimized && !now.minimized && frameRight) {
        constexpr quint32 iconicState = 3;
        sendToRoot(c, w, c.atom(Atom::WM_CHANGE_STATE), {iconicState, 0, 0, 0, 0});
    } else if (!wanted.minimized && now.minimized) {
        sendState(c, w, removeState, c.atom(Atom::_NET_WM_STATE_HIDDEN));
    }
}

void X11Accessibility::awaitGeometries(ThreadState& s, std::vector<PendingMove>& pending, x11::Deadline end) {
    x11::Connection& c = *s.connection;
    std::optional<x11::Clock::time_point> quietAt;
    const auto isStateAtom = [&c](xcb_atom_t atom) {
        return atom == c.atom(Atom::_NET_WM_STATE) || atom == c.atom(Atom::WM_STATE) ||
               atom == c.atom(Atom::_NET_WM_DESKTOP);
    };
    // Reading every answered window back costs the server as much as the moves themselves when there are
    // hundreds; the window manager's synthetic ConfigureNotify (ICCCM 4.1.5) gives a moved client's place
    // in root coordinates, which with its unchanged extents is the frame.
    const auto placedAsAsked = [&pending](const xcb_configure_notify_event_t* e) {
        const auto p = std::find_if(pending.begin(), pending.end(),
                                    [e](const PendingMove& m) { return m.window == e->window; });
        if (p == pending.end() || !p->extents || p->anyFrame)
            return false;
        const auto& [left, right, top, bottom] = *p->extents;
        const int border = e->border_width;
        const x11::PixelRect frame{e->x - int(left), e->y - int(top),
                                   e->width + 2 * border + int(left + right),
                                   e->height + 2 * border + int(top + bottom)};
        return border == p->border && frame == p->target;
    };
    while (!pending.empty()) {
        std::unordered_set<xcb_window_t> configured;
        std::unordered_set<xcb_window_t> destroyed;
        std::unordered_set<xcb_window_t> placed;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c.raw())) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                const bool synthetic = (event->response_type & 0x80) != 0;
                if (synthetic && placedAsAsked(e)) {
                    placed.insert(e->window);
                    configured.erase(e->window);
                } else {
                    placed.erase(e->window);
                    configured.insert(e->window);
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                destroyed.insert(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            } else if (type == XCB_PROPERTY_NOTIFY) {
                // a state change may move nothing: its answer is the property
                const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (isStateAtom(e->atom))
                    configured.insert(e->window);
            }
            // Also the other windows' destructions and property changes, which the scans rely on.
            handleEvent(s, event);
            std::free(event);
        }
        std::erase_if(pending, [&](const PendingMove& p) { return destroyed.contains(p.window); });
        if (!placed.empty()) {
            std::erase_if(pending, [&](const PendingMove& p) { return placed.contains(p.window); });
            quietAt = x11::Clock::now() + settleQuiet;
        }

        std::vector<x11::WindowInfo> answered;
        std::vector<x11::WindowInfo> answeredWithState;
        for (PendingMove& p : pending) {
            if (configured.contains(p.window)) {
                p.configured = true;
                (p.state ? answeredWithState : answered).push_back(x11::WindowInfo::of(p.window));
            }
        }
        if (!answered.empty() || !answeredWithState.empty()) {
            std::vector<x11::WindowInfo*> pointers;
            for (x11::WindowInfo& info : answered)
                pointers.push_back(&info);
            std::vector<x11::WindowInfo*> withState;
            for (x11::WindowInfo& info : answeredWithState)
                withState.push_back(&info);
            x11::fetchWindows(c, pointers, x11::Field::geometry, end, true, withState,
                              x11::Field::geometry | x11::Field::kind);
            std::unordered_set<xcb_window_t> settled;
            const auto judge = [&](const x11::WindowInfo& info) {
                const auto p = std::find_if(pending.begin(), pending.end(),
                                            [&](const PendingMove& m) { return m.window == info.window; });
                if (info.gone || !info.geometryOk)
                    settled.insert(info.window);
                else if ((p->anyFrame || info.frame() == p->target) &&
                         (!p->state || (info.kindOk && stateOf(s, info) == *p->state)))
                    settled.insert(info.window);
            };
            for (const x11::WindowInfo& info : answered)
                judge(info);
            for (const x11::WindowInfo& info : answeredWithState)
                judge(info);
            std::erase_if(pending, [&](const PendingMove& p) { return settled.contains(p.window); });
            quietAt = x11::Clock::now() + settleQuiet;
            continue; // the reads may have queued more events
        }
        // Once the window manager has answered every window and gone quiet, they stay where they are.
        const bool allAnswered =
            std::all_of(pending.begin(), pending.end(), [](const PendingMove& p) { return p.configured; });
        const x11::Deadline wake = quietAt && allAnswered ? std::min(end, *quietAt) : end;
        if (x11::Clock::now() >= wake || !c.waitReadable(wake))
            return;
    }
}

void X11Accessibility::awaitGeometry(ThreadState& s, xcb_window_t window, const x11::PixelRect& target,
                                     bool position, x11::Deadline end) {
    x11::Connection& c = *s.connection;
    std::optional<x11::Clock::time_point> quietAt;
    for (;;) {
        bool configured = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c.raw())) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY &&
                reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == window)
                configured = true;
            const bool destroyed = type == XCB_DESTROY_NOTIFY &&
                                   reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window;
            // Also the other windows' destructions and property changes, which the scans rely on.
            handleEvent(s, event);
            std::free(event);
            if (destroyed)
                return;
        }
        if (configured) {
            auto info = x11::WindowInfo::of(window);
            x11::fetchWindows(c, {&info}, x11::Field::geometry, end);
            if (info.gone || !info.geometryOk)
                return;
            const x11::PixelRect now = info.frame();
            const bool placed = position ? (now.x == target.x && now.y == target.y)
                                         : (now.width == target.width && now.height == target.height);
            if (placed)
                return;
            quietAt = x11::Clock::now() + settleQuiet;
            continue; // the read may have queued more events
        }
        // Once the window manager has answered and gone quiet, the window is where it will stay.
        const x11::Deadline wake = quietAt ? std::min(end, *quietAt) : end;
        if (x11::Clock::now() >= wake || !c.waitReadable(wake))
            return;
    }
}

} // namespace quillamore
