#pragma once

#include "platform/Notifications.h"
#include "platform/ScreenChanges.h"
#include "platform/Screens.h"
#include "platform/x11/X11Windows.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <unordered_set>

class QSocketNotifier;

namespace quillamore {

// Follows the X server on the main thread: monitor changes and panel struts become
// screenParametersChanged, the DPMS state screensDidSleep and screensDidWake. It has its own
// connection, so the events it selects never reach the connections that read and move windows.
class X11EventWatcher : public QObject {
    Q_OBJECT
public:
    // `screens` answers what the screens look like now; a change is reported only when that answer
    // differs from the one reported before, so a burst of events makes one notification.
    X11EventWatcher(const QByteArray& displayName, Screens& screens, Notifications& notifications,
                    x11::WindowRegistry* registry = nullptr, QObject* parent = nullptr);
    ~X11EventWatcher() override;

    bool isRunning() const;

    // Counters raised by every event that may change what the screens look like (monitors, the root's
    // size, panels and their struts) or who manages the windows. A reader on the watcher's thread that
    // took the events first (takeEvents) and finds the counter where it was when it last read has
    // nothing new to read.
    quint64 screensGeneration() const { return m_screensGeneration; }
    quint64 windowManagerGeneration() const { return m_windowManagerGeneration; }
    // Raised by every event after which a window scan could read otherwise: the client list, a client's
    // properties that a scan reads, a frame or client moved or resized, the workspace in view, the
    // screens, the window manager. Each rise is announced once its burst of events is read, with
    // windowsMayHaveChanged (and accessMayHaveChanged for the window manager).
    quint64 windowsGeneration() const { return m_windowsGeneration; }
    // Handles the events the server has sent so far, without waiting.
    void takeEvents() { readEvents(); }
    // How long events are gathered before the screens are compared.
    void setSettleInterval(int milliseconds) { m_changes.setSettleInterval(milliseconds); }

private:
    void readEvents();
    void handle(const xcb_generic_event_t* event);
    void refreshClients();
    // Follows the window manager's check window, whose end is the window manager's end.
    void watchWindowManager();
    void screensMayHaveChanged();
    void windowsMayHaveChanged() { ++m_windowsGeneration; }
    void windowManagerMayHaveChanged();
    // Whether a scan reads this property of a client.
    bool scanReads(xcb_atom_t atom) const;
    // Tells the rises of this burst once the event loop is back, never from inside a read.
    void announce();
    void pollDpms();

    std::unique_ptr<x11::Connection> m_connection;
    Notifications& m_notifications;
    x11::WindowRegistry* m_registry;
    QSocketNotifier* m_notifier = nullptr;
    ScreenChanges m_changes;
    QTimer m_dpmsTimer;
    ScreenPower m_power;
    bool m_hasDpms = false;
    bool m_dpmsEvents = false;
    quint8 m_dpmsOpcode = 0;
    std::unordered_set<xcb_window_t> m_clients;
    std::unordered_set<xcb_window_t> m_docks;
    xcb_window_t m_checkWindow = XCB_NONE;
    quint64 m_screensGeneration = 1;
    quint64 m_windowManagerGeneration = 1;
    quint64 m_windowsGeneration = 1;
    QTimer m_announce;
    quint64 m_announcedWindows = 1;
    quint64 m_announcedWindowManager = 1;
};

} // namespace quillamore
