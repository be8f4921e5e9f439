#include "platform/x11/X11EventWatcher.h"

#include <xcb/dpms.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <QSocketNotifier>

#include <sys/uio.h>

#include <utility>

namespace quillamore {

namespace {

// Debian 12's xcb-dpms stops before DPMS 1.2, whose InfoNotify tells every turn of the screens' power
// (X servers from 21.1 on); its request and event are written here as the protocol has them. Generic
// events reach only a client that told the server which version of them it speaks.
xcb_extension_t genericEvents = {"Generic Event Extension", 0};
constexpr quint8 geQueryVersion = 0;
constexpr quint8 dpmsSelectInput = 8;
constexpr quint32 dpmsInfoNotifyMask = 1;
constexpr quint16 dpmsInfoNotify = 0;

struct DpmsInfoNotifyEvent {
    quint8 responseType;
    quint8 extension;
    quint16 sequence;
    quint32 length;
    quint16 eventType;
    quint8 pad0[2];
    quint32 timestamp;
    quint16 powerLevel;
    quint8 state;
};

unsigned sendRequest(x11::Connection& c, xcb_extension_t* extension, quint8 opcode, void* body, size_t size,
                     bool hasReply) {
    iovec parts[4];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -size & 3;
    xcb_protocol_request_t request{2, extension, opcode, quint8(hasReply ? 0 : 1)};
    return xcb_send_request(c.raw(), hasReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

// True when the server sends InfoNotify to this connection from now on.
bool selectDpmsEvents(x11::Connection& c) {
    const x11::Deadline deadline = x11::deadlineAfter(0.35);
    auto version =
        c.pending(xcb_dpms_get_version(c.raw(), 1, 2)).take<xcb_dpms_get_version_reply_t>(deadline);
    if (!version || version->server_major_version < 1 ||
        (version->server_major_version == 1 && version->server_minor_version < 2))
        return false;
    const xcb_query_extension_reply_t* ge = xcb_get_extension_data(c.raw(), &genericEvents);
    if (!ge || !ge->present)
        return false;
    struct {
        quint8 major, minor;
        quint16 length, clientMajor, clientMinor;
    } geVersion{0, 0, 2, 1, 0};
    x11::Pending geReply(&c,
                         sendRequest(c, &genericEvents, geQueryVersion, &geVersion, sizeof geVersion, true));
    if (!geReply.take<xcb_generic_reply_t>(deadline))
        return false;
    struct {
        quint8 major, minor;
        quint16 length;
        quint32 mask;
    } select{0, 0, 2, dpmsInfoNotifyMask};
    sendRequest(c, &xcb_dpms_id, dpmsSelectInput, &select, sizeof select, false);
    c.flush();
    return true;
}

} // namespace

X11EventWatcher::X11EventWatcher(const QByteArray& displayName, Screens& screens,
                                 Notifications& notifications, x11::WindowRegistry* registry, QObject* parent)
    : QObject(parent)
    , m_connection(std::make_unique<x11::Connection>(displayName))
    , m_notifications(notifications)
    , m_registry(registry)
    // Panels answer a monitor change by moving their struts a moment later; one report covers both.
    , m_changes(screens, notifications, std::chrono::milliseconds(100), std::chrono::milliseconds(1000)) {
    m_dpmsTimer.setInterval(1000);
    connect(&m_dpmsTimer, &QTimer::timeout, this, &X11EventWatcher::pollDpms);
    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, this, &X11EventWatcher::announce);

    x11::Connection& c = *m_connection;
    if (!c.isUp())
        return;
    // Frames the window manager moves are children of the root: their ConfigureNotify comes with
    // SubstructureNotify.
    const quint32 rootMask =
        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c.raw(), c.root(), XCB_CW_EVENT_MASK, &rootMask);
    if (const auto* randr = xcb_get_extension_data(c.raw(), &xcb_randr_id); randr && randr->present) {
        xcb_randr_select_input(c.raw(), c.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    }
    if (const auto* dpms = xcb_get_extension_data(c.raw(), &xcb_dpms_id); dpms && dpms->present) {
        m_hasDpms = true;
        m_dpmsEvents = selectDpmsEvents(c);
        m_dpmsOpcode = dpms->major_opcode;
    }
    c.flush();

    refreshClients();
    watchWindowManager();
    m_changes.start();
    pollDpms();

    m_notifier = new QSocketNotifier(c.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11EventWatcher::readEvents);
    // an older server says nothing of its power turns: asked every second
    if (m_hasDpms && !m_dpmsEvents)
        m_dpmsTimer.start();
    readEvents(); // replies above may have queued events already
}

X11EventWatcher::~X11EventWatcher() = default;

bool X11EventWatcher::isRunning() const {
    return m_connection->isUp();
}

void X11EventWatcher::readEvents() {
    x11::Connection& c = *m_connection;
    if (!c.isUp()) {
        if (m_notifier)
            m_notifier->setEnabled(false); // a dead socket would otherwise fire for ever
        m_dpmsTimer.stop();
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c.raw())) {
        handle(event);
        std::free(event);
    }
    if ((m_windowsGeneration != m_announcedWindows ||
         m_windowManagerGeneration != m_announcedWindowManager) &&
        !m_announce.isActive())
        m_announce.start();
}

void X11EventWatcher::announce() {
    const bool windowManager =
        std::exchange(m_announcedWindowManager, m_windowManagerGeneration) != m_windowManagerGeneration;
    const bool windows = std::exchange(m_announcedWindows, m_windowsGeneration) != m_windowsGeneration;
    if (windowManager)
        emit m_notifications.accessMayHaveChanged();
    if (windows)
        emit m_notifications.windowsMayHaveChanged();
}

void X11EventWatcher::windowManagerMayHaveChanged() {
    ++m_windowManagerGeneration;
    windowsMayHaveChanged();
}

bool X11EventWatcher::scanReads(xcb_atom_t atom) const {
    using x11::Atom;
    const x11::Connection& c = *m_connection;
    for (Atom read : {Atom::_NET_WM_WINDOW_TYPE, Atom::_NET_WM_STATE, Atom::WM_STATE, Atom::_NET_WM_DESKTOP,
                      Atom::_NET_WM_NAME, Atom::WM_WINDOW_ROLE, Atom::_NET_FRAME_EXTENTS, Atom::_NET_WM_PID,
                      Atom::WM_CLIENT_LEADER}) {
        if (atom == c.atom(read))
            return true;
    }
    return atom == XCB_ATOM_WM_TRANSIENT_FOR || atom == XCB_ATOM_WM_NAME || atom == XCB_ATOM_WM_CLASS;
}

void X11EventWatcher::handle(const xcb_generic_event_t* event) {
    x11::Connection& c = *m_connection;
    const int type = event->response_type & 0x7f;
    if (type == 0) {
        // An error for a window that went away between our requests; the window manager's check window
        // gone before we could watch it is the window manager gone.
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(event);
        if (m_checkWindow != XCB_NONE && error->resource_id == m_checkWindow) {
            m_checkWindow = XCB_NONE;
            windowManagerMayHaveChanged();
        }
        return;
    }
    const quint8 randrBase = c.randrEventBase();
    if (randrBase &&
        (type == randrBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrBase + XCB_RANDR_NOTIFY)) {
        if (type == randrBase + XCB_RANDR_NOTIFY) {
            const auto* e = reinterpret_cast<const xcb_randr_notify_event_t*>(event);
            // A monitor switched off, even for a moment, is one the window manager took windows from.
            if (e->subCode == XCB_RANDR_NOTIFY_CRTC_CHANGE && e->u.cc.mode == XCB_NONE)
                m_changes.monitorLeft();
            else if (e->subCode == XCB_RANDR_NOTIFY_OUTPUT_CHANGE &&
                     (e->u.oc.crtc == XCB_NONE || e->u.oc.connection != XCB_RANDR_CONNECTION_CONNECTED))
                m_changes.monitorLeft();
        }
        screensMayHaveChanged();
        return;
    }
    switch (type) {
    case XCB_GE_GENERIC: {
        const auto* e = reinterpret_cast<const DpmsInfoNotifyEvent*>(event);
        if (m_dpmsEvents && e->extension == m_dpmsOpcode && e->eventType == dpmsInfoNotify)
            m_power.heard(!e->state || e->powerLevel == XCB_DPMS_DPMS_MODE_ON, m_notifications);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == c.root() && e->atom == c.atom(x11::Atom::_NET_CLIENT_LIST)) {
            refreshClients();
        } else if (e->window == c.root() && (e->atom == c.atom(x11::Atom::_NET_SUPPORTING_WM_CHECK) ||
                                             e->atom == c.atom(x11::Atom::_NET_SUPPORTED))) {
            windowManagerMayHaveChanged();
            if (e->atom == c.atom(x11::Atom::_NET_SUPPORTING_WM_CHECK))
                watchWindowManager();
        } else if (e->window == c.root() && (e->atom == c.atom(x11::Atom::_NET_CURRENT_DESKTOP) ||
                                             e->atom == c.atom(x11::Atom::_NET_NUMBER_OF_DESKTOPS))) {
            // minimized or on another workspace is told by the workspace in view
            windowsMayHaveChanged();
        } else if (m_docks.contains(e->window) && (e->atom == c.atom(x11::Atom::_NET_WM_STRUT) ||
                                                   e->atom == c.atom(x11::Atom::_NET_WM_STRUT_PARTIAL))) {
            screensMayHaveChanged();
        } else if (m_clients.contains(e->window) && scanReads(e->atom)) {
            windowsMayHaveChanged();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (m_registry && m_clients.contains(e->window))
            m_registry->destroyed(e->window);
        if (m_clients.erase(e->window))
            windowsMayHaveChanged();
        if (m_docks.erase(e->window))
            screensMayHaveChanged();
        if (e->window == m_checkWindow && m_checkWindow != XCB_NONE) {
            m_checkWindow = XCB_NONE;
            windowManagerMayHaveChanged();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        // the root resized, or a frame (a child of the root) or a client moved or resized
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == c.root())
            screensMayHaveChanged();
        else
            windowsMayHaveChanged();
        break;
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        windowsMayHaveChanged();
        break;
    default:
        break;
    }
}

void X11EventWatcher::refreshClients() {
    x11::Connection& c = *m_connection;
    const x11::Deadline deadline = x11::deadlineAfter(0.35);
    x11::Pending request = x11::requestClientList(c);
    const auto clients = x11::takeWindowList(request, deadline);
    if (!clients)
        return;
    if (m_registry)
        m_registry->listed(*clients);

    std::unordered_set<xcb_window_t> now(clients->begin(), clients->end());
    std::vector<x11::Pending> typeRequests;
    std::vector<xcb_window_t> fresh;
    bool typesUnknown = false;
    for (xcb_window_t w : *clients) {
        if (m_clients.contains(w))
            continue;
        fresh.push_back(w);
        typeRequests.push_back(c.getProperty(w, c.atom(x11::Atom::_NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 64));
    }
    bool docksChanged = std::erase_if(m_docks, [&now](xcb_window_t w) { return !now.contains(w); }) > 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
        auto reply = typeRequests[i].take<xcb_get_property_reply_t>(deadline);
        // a window that did not answer may be a panel; the screens are read again to be sure
        typesUnknown = typesUnknown || reply.status == x11::ReplyStatus::timedOut;
        const auto types = x11::cardinals(reply.get());
        const bool dock =
            std::find(types.begin(), types.end(), c.atom(x11::Atom::_NET_WM_WINDOW_TYPE_DOCK)) != types.end();
        // Destruction ends a window's lifetime even when it never leaves the list we last read; its
        // properties tell when a scan would read it otherwise, and a panel's strut the work area.
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c.raw(), fresh[i], XCB_CW_EVENT_MASK, &mask);
        if (dock) {
            m_docks.insert(fresh[i]);
            docksChanged = true;
        }
    }
    c.flush();
    m_clients = std::move(now);
    windowsMayHaveChanged();
    if (docksChanged || typesUnknown)
        screensMayHaveChanged();
}

void X11EventWatcher::screensMayHaveChanged() {
    ++m_screensGeneration;
    // the primary's corner is every window's origin
    windowsMayHaveChanged();
    m_changes.eventCame();
}

void X11EventWatcher::watchWindowManager() {
    x11::Connection& c = *m_connection;
    x11::Pending request =
        c.getProperty(c.root(), c.atom(x11::Atom::_NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    auto reply = request.take<xcb_get_property_reply_t>(x11::deadlineAfter(0.35));
    if (reply.status != x11::ReplyStatus::ok) {
        windowManagerMayHaveChanged(); // unknown: whoever asks next reads for themselves
        m_checkWindow = XCB_NONE;
        return;
    }
    const auto check = x11::cardinals(reply.get());
    const xcb_window_t window = check.empty() ? XCB_NONE : check.front();
    if (window == m_checkWindow)
        return;
    m_checkWindow = window;
    if (window == XCB_NONE)
        return;
    // Its DestroyNotify tells that the window manager left, while the root keeps the stale property.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c.raw(), window, XCB_CW_EVENT_MASK, &mask);
    c.flush();
}

void X11EventWatcher::pollDpms() {
    x11::Connection& c = *m_connection;
    if (!m_hasDpms || !c.isUp())
        return;
    auto reply = c.pending(xcb_dpms_info(c.raw())).take<xcb_dpms_info_reply_t>(x11::deadlineAfter(0.35));
    if (!reply)
        return;
    const bool on = !reply->state || reply->power_level == XCB_DPMS_DPMS_MODE_ON;
    m_power.heard(on, m_notifications);
}

} // namespace quillamore
