/*
 * Sends requests to the X server and collects their replies against a deadline. A request becomes
 * a Pending that holds its sequence number; taking it flushes the output, then alternates between
 * asking xcb for the reply and sleeping on the socket until the reply, an error or the deadline
 * comes. Callers gain by creating several Pendings before taking the first, as the atom interning
 * does. A Pending points back at its Connection and must not outlive it.
 */
#include "platform/x11/XcbConnection.h"

#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include <cstring>

namespace quillamore {

namespace x11 {

namespace {

// The position is the link to the enum: internAtoms() stores the atom of name i in slot i. A name
// left out would shift the later ones and leave a null pointer at the end, which strlen cannot
// take.
constexpr std::array<const char*, static_cast<size_t>(Atom::count)> atomNames = {
    "UTF8_STRING",
    "WM_STATE",
    "WM_WINDOW_ROLE",
    "WM_CLIENT_LEADER",
    "EDID",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_FRAME_EXTENTS",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_STRUT",
    "_NET_WM_STRUT_PARTIAL",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_NUMBER_OF_DESKTOPS",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_SHADED",
    "WM_CHANGE_STATE",
};

} // namespace

// The request held so far is discarded before the new one is adopted, and the source is emptied,
// so a sequence number has a single owner. The move constructor comes through here too, with
// nothing yet to discard.
Pending& Pending::operator=(Pending&& other) noexcept {
    if (this != &other) {
        if (m_connection && m_connection->raw())
            xcb_discard_reply(m_connection->raw(), m_sequence);
        m_connection = other.m_connection;
        m_sequence = other.m_sequence;
        other.m_connection = nullptr;
    }
    return *this;
}

Pending::~Pending() {
    if (m_connection && m_connection->raw())
        xcb_discard_reply(m_connection->raw(), m_sequence);
}

void* Pending::takeRaw(Deadline deadline, ReplyStatus& status, int& errorCode) {
    Connection* connection = m_connection;
    // Cleared before anything else, so the destructor will not discard a sequence that has been
    // collected here; a second take finds no connection and reports noConnection.
    m_connection = nullptr;
    if (!connection || !connection->isUp()) {
        status = ReplyStatus::noConnection;
        if (connection && connection->raw())
            xcb_discard_reply(connection->raw(), m_sequence);
        return nullptr;
    }
    xcb_connection_t* c = connection->raw();
    // Requests may still sit in xcb's output buffer; without the flush the wait below could be for
    // a reply the server was never asked for.
    connection->flush();
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, m_sequence, &reply, &error)) {
            if (error) {
                status = ReplyStatus::error;
                errorCode = error->error_code;
                std::free(error);
                std::free(reply);
                return nullptr;
            }
            // xcb is finished with this sequence but has neither reply nor error to give, as when
            // the connection broke while waiting.
            if (!reply) {
                status = connection->isUp() ? ReplyStatus::error : ReplyStatus::noConnection;
                return nullptr;
            }
            status = ReplyStatus::ok;
            return reply;
        }
        if (!connection->waitReadable(deadline)) {
            status = connection->isUp() ? ReplyStatus::timedOut : ReplyStatus::noConnection;
            // The reply may still arrive after the deadline; discarding tells xcb to free it then.
            if (connection->isUp())
                xcb_discard_reply(c, m_sequence);
            return nullptr;
        }
    }
}

Connection::Connection(const QByteArray& displayName, double timeoutSeconds) {
    int screenNumber = 0;
    m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect returns an object even on failure, so it stays in m_connection for the
    // destructor to release; with m_root unset, isUp() is false.
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    // The root must be set before the atoms are interned: isUp() requires it, and takeRaw()
    // refuses to collect replies while isUp() is false.
    if (it.rem)
        m_root = it.data->root;
    const Deadline deadline = deadlineAfter(timeoutSeconds);
    internAtoms(deadline);

    if (const auto* ext = xcb_get_extension_data(m_connection, &xcb_randr_id); ext && ext->present) {
        m_randrEventBase = ext->first_event;
        auto version = pending(xcb_randr_query_version(m_connection, 1, 5))
                           .take<xcb_randr_query_version_reply_t>(deadline);
        // 1.5 and 2.0 pass, 1.4 does not; a version reply that failed or came too late counts as
        // not supported.
        m_randr15 = version && (version->major_version > 1 ||
                                (version->major_version == 1 && version->minor_version >= 5));
    }
}

Connection::~Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool Connection::isUp() const {
    return m_connection && !xcb_connection_has_error(m_connection) && m_root != XCB_NONE;
}

int Connection::fd() const {
    return isUp() ? xcb_get_file_descriptor(m_connection) : -1;
}

// All requests go out before the first reply is read, so the table costs about one round trip. The
// server creates names it does not know, so XCB_ATOM_NONE in a slot means the reply failed, and
// getProperty() then sends nothing for it.
void Connection::internAtoms(Deadline deadline) {
    std::array<Pending, static_cast<size_t>(Atom::count)> requests;
    for (size_t i = 0; i < atomNames.size(); ++i)
        requests[i] = pending(
            xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(atomNames[i])), atomNames[i]));
    for (size_t i = 0; i < atomNames.size(); ++i) {
        auto reply = requests[i].take<xcb_intern_atom_reply_t>(deadline);
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

// longLength counts 32-bit units: 1024 asks for at most 4096 bytes, and a longer value is cut off
// there. An empty Pending ends as noConnection when taken.
Pending Connection::getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                quint32 longLength) {
    if (!isUp() || property == XCB_ATOM_NONE)
        return {};
    return pending(xcb_get_property(m_connection, 0, window, property, type, 0, longLength));
}

void Connection::flush() {
    if (isUp())
        xcb_flush(m_connection);
}

bool Connection::waitReadable(Deadline deadline) {
    if (!isUp())
        return false;
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero())
        return false;
    // Rounded up, so 0.4 ms left becomes a 1 ms sleep and not a zero timeout that would make the
    // caller spin. A wait beyond 60 seconds is split, since a true result only sends the caller
    // round again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 60000)));
    if (n < 0)
        return errno == EINTR && Clock::now() < deadline;
    if (n == 0)
        return Clock::now() < deadline; // poll woke early; the caller looks again
    return true;
}

void Connection::discardEvents() {
    if (!isUp())
        return;
    // Takes only events xcb has already read, without touching the socket.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection))
        std::free(event);
}

QByteArray Connection::atomName(xcb_atom_t atom, Deadline deadline) {
    if (atom == XCB_ATOM_NONE || !isUp())
        return {};
    auto reply = pending(xcb_get_atom_name(m_connection, atom)).take<xcb_get_atom_name_reply_t>(deadline);
    if (!reply)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed.
    return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

std::vector<quint32> cardinals(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32)
        return {};
    // The length is in bytes and xcb packs 32-bit items in four each: 8 bytes give 2 values.
    const int length = xcb_get_property_value_length(reply) / 4;
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
    return std::vector<quint32>(values, values + std::max(length, 0));
}

QByteArray bytes(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), std::max(length, 0));
}

} // namespace x11

} // namespace quillamore
