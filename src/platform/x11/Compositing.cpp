/*
 * Detects a compositor by asking the X server who owns the compositing selection of the
 * connection's screen. The screen's index gives the selection name, the name its atom, and the
 * atom its owner; both round trips share one deadline.
 */
#include "platform/x11/Compositing.h"

#include "platform/x11/XcbConnection.h"

#include <QByteArray>

namespace quillamore {

bool compositorRunning(x11::Connection& connection) {
    if (!connection.isUp())
        return false;
    int screenNumber = 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.raw()));
    // The position of the matching root is the number in the name: the second screen gives
    // _NET_WM_CM_S1. Without a match it stays 0.
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (it.data->root == connection.root()) {
            screenNumber = i;
            break;
        }
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const auto deadline = x11::deadlineAfter(0.35);
    auto atom = connection
                    .pending(xcb_intern_atom(connection.raw(), 1, static_cast<quint16>(name.size()),
                                             name.constData()))
                    .take<xcb_intern_atom_reply_t>(deadline);
    // only_if_exists: no such atom means nobody ever claimed the selection
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    auto owner = connection.pending(xcb_get_selection_owner(connection.raw(), atom->atom))
                     .take<xcb_get_selection_owner_reply_t>(deadline);
    return owner && owner->owner != XCB_NONE;
}

} // namespace quillamore
