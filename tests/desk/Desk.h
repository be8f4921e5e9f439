#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

namespace quillamore {

// The X test desk: a private Xorg (dummy driver) with two monitors, openbox (or icewm, fluxbox), a tint2
// panel along the bottom of the primary monitor, private session and system D-Bus daemons, and on request
// the xcompmgr compositor.
//
// The desk program starts one desk before its tests run (DeskMain.cpp) and exports into its own
// environment DISPLAY, DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS, so X11Platform and
// QDBusConnection::sessionBus()/systemBus() reach the desk without being told. Tests reach it with
// Desk::current().
//
// Monitors after start() and resetMonitors(): DUMMY0 1440×900 at (0, 0), primary; DUMMY1 1920×1080
// right of it at (1440, 0). The panel reserves 30 pixels along the bottom of the primary.
//
// Everything the desk starts is killed by stop() (and by the kernel should the test process die).
namespace desk {

// A desk_client process; killed when this object goes away.
class Client {
public:
    Client(pid_t pid, int input, std::vector<quint32> windows);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    pid_t pid() const { return m_pid; }
    // The client's windows, in the order of its --open arguments.
    const std::vector<quint32>& windows() const { return m_windows; }
    void kill();

private:
    pid_t m_pid;
    int m_input;
    std::vector<quint32> m_windows;
};

class Desk {
public:
    // The tint2 panel: 30 pixels along the bottom (the standard) or the top of the primary monitor, with
    // or without a system tray (XEmbed) at its right end.
    struct Panel {
        bool top = false;
        bool tray = false;
    };

    // The window managers the desk can run, each with a small private configuration of the desk's: two
    // workspaces, the focus following clicks and new windows, no panel, session or programs of their own.
    enum class WindowManager { openbox, icewm, fluxbox };

    struct Options {
        bool windowManager = true;
        WindowManager windowManagerKind = WindowManager::openbox;
        bool compositor = false; // xcompmgr, so translucent and client-side-decorated windows look as they do

        bool panel = true;
        bool buses = true;
        Panel panelKind;
    };

    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The desk the desk program started, or nullptr outside it.
    static Desk* current();
    static void setCurrent(Desk* desk);

    // Starts everything and exports the environment; false (with the reason in error()) on failure.
    bool start(const Options& options);
    bool start() { return start(Options{}); }
    void stop();
    bool isRunning() const { return m_xorg > 0; }
    QString error() const { return m_error; }

    QByteArray display() const { return m_display; } // ":N"
    QString sessionBusAddress() const { return m_sessionBus; }
    QString systemBusAddress() const { return m_systemBus; }
    QString tempDir() const { return m_dir; }
    // The X server's process, for tests that stall it with SIGSTOP and SIGCONT.
    pid_t serverPid() const { return m_xorg; }
    pid_t windowManagerPid() const { return m_windowManager; }

    // Ends the X server as a crash or the end of a session does, then the rest of the desk, whose
    // clients lost their server with it; start() brings up a fresh one.
    void killServer();

    // Ends openbox (trust goes, _NET_SUPPORTING_WM_CHECK stays behind stale) and starts it again.
    bool stopWindowManager();
    bool startWindowManager();
    // Replaces the running window manager with one of this kind; waits until it manages the desk (its
    // _NET_SUPPORTING_WM_CHECK is its own and _NET_CLIENT_LIST is supported).
    bool startWindowManager(WindowManager kind);
    WindowManager windowManagerKind() const { return m_windowManagerKind; }
    static QString name(WindowManager kind);

    // xcompmgr; waits until it owns the compositing manager selection (_NET_WM_CM_S0).
    bool startCompositor();
    void stopCompositor();
    bool compositorRunning() const;

    // Replaces the running panel with one of this kind; waits until it reserved its space and, with a
    // tray, until the tray is there to take icons.
    bool startPanel(const Panel& panel);
    void stopPanel();
    // Whether a system tray runs on the desk (someone owns _NET_SYSTEM_TRAY_S0).
    bool trayRunning() const;

    // Asks the window manager, as a pager or the user would, to add or remove one or two _NET_WM_STATE
    // atoms of a window; true when the request went out.
    bool requestState(quint32 window, bool add, const QByteArray& first, const QByteArray& second = {}) const;

    // Runs xrandr on the desk; true when it exited 0.
    bool xrandr(const QStringList& arguments);
    // Plugs an output with one of the desk's modes ("1440x900", "1920x1080", "1280x1024") placed
    // relative to another ("--right-of", "--left-of", "--above", "--below"), and waits until the server
    // lists the monitor.
    bool plug(const QString& output, const QString& mode, const QString& relation, const QString& relativeTo);
    bool unplug(const QString& output);
    bool setPrimary(const QString& output);
    // Back to the standard two monitors, without EDIDs; waits until the server shows them.
    bool resetMonitors();
    // The number of active monitors the server reports, or -1.
    int monitorCount() const;
    // Gives an output (on or off) the EDID block a real monitor's driver puts into its RandR "EDID"
    // property, as `xrandr --prop` shows it; an empty block takes the property away. True when the
    // server holds exactly that block.
    bool setEdid(const QString& output, const QByteArray& block);

    // Starts tests/desk/desk_client with the arguments and waits until its windows are managed (listed in
    // _NET_CLIENT_LIST); nullptr when that does not happen within the timeout.
    std::unique_ptr<Client> startClient(const QStringList& arguments, int timeoutMs = 5000);

    // Polls `condition` every few milliseconds until it holds or the timeout passes.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

    // Runs a command to its end (at most timeoutMs); its exit status, or -1.
    int run(const QStringList& command, int timeoutMs = 10000);

    // Starts a long-running helper on the desk (in its own process group, killed by stop()).
    pid_t spawn(const QStringList& command, const QString& logName);
    // Ends one helper started with spawn(), and its process group.
    void end(pid_t helper);

private:
    bool startXorg();
    bool addModes();
    bool windowManagerRunning() const;
    bool ownsSelection(const QByteArray& name) const;
    bool panelReserved() const;

    QString m_dir;
    QByteArray m_display;
    QString m_sessionBus;
    QString m_systemBus;
    QString m_error;
    pid_t m_xorg = 0;
    pid_t m_windowManager = 0;
    WindowManager m_windowManagerKind = WindowManager::openbox;
    pid_t m_compositor = 0;
    pid_t m_panel = 0;
    Panel m_panelKind;              // the one last started
    std::vector<pid_t> m_processes; // process-group leaders, in start order
    std::vector<QByteArray> m_savedEnv;
};

} // namespace desk

} // namespace quillamore
