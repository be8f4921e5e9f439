/*
 * Runs a private X server with virtual monitors, plus the window manager, panel, compositor and
 * message buses a test asks for. start() makes a temporary folder for configuration and logs,
 * brings up Xorg, adds the desk's modes, sets the standard monitors and then starts the helpers in
 * an order where each finds what it depends on. Long-running helpers are recorded in m_processes,
 * which stop() ends from the last to the first. Whether something is up or gone is judged by what
 * the X server reports, over a new connection for each check, polled through waitUntil(). Test
 * clients belong to their Client object instead, and failed start steps leave their reason in
 * m_error.
 */
#include "Desk.h"

#include "platform/x11/X11Windows.h"
#include "support/DeskProcesses.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#ifndef QUILLAMORE_DESK_CLIENT
#define QUILLAMORE_DESK_CLIENT "desk_client"
#endif

namespace quillamore {

namespace desk {

namespace {

// Borrowed, not owned: setCurrent() only stores the pointer, so whoever owns the desk has to reset
// it before the desk goes. It is null until a desk has been set.
Desk* currentDesk = nullptr;

// Devices are not added automatically, so the server leaves the machine's keyboard and mouse
// alone, and it does not switch virtual terminals. The virtual area holds the two standard
// monitors side by side: 1440 + 1920 = 3360 pixels of the 4000, and 1080 of the 2000 lines. The
// wide sync ranges let the timings in the modes table pass.
const char* xorgConfig = R"(Section "Module"
    Disable "glx"
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 4000 2000
    EndSubSection
EndSection
)";

// In panel_items T is the taskbar and S the system tray. The strut policy makes the panel reserve
// its height of 30 pixels, which startPanel() waits for. The panel sits on the primary monitor, so
// setPrimary() decides where it belongs.
QByteArray tint2Config(const Desk::Panel& panel) {
    QByteArray config = QByteArrayLiteral("panel_items = ") + (panel.tray ? "TS" : "T") + R"(
panel_size = 100% 30
panel_margin = 0 0
panel_padding = 0 0 0
panel_position = )" + (panel.top ? "top" : "bottom") +
                        R"( center horizontal
panel_layer = top
panel_monitor = primary
panel_dock = 0
strut_policy = follow_size
autohide = 0
wm_menu = 0
taskbar_mode = single_desktop
)";
    if (panel.tray)
        config += "systray_padding = 4 0 4\nsystray_icon_size = 22\nsystray_sort = ascending\n";
    return config;
}

// cvt-style timings, named so they never clash with the driver's own modes.
struct Mode {
    const char* size;
    // In kHz, as the table is easier to read that way; addModes() multiplies by 1000 for RandR,
    // which wants Hz.
    quint32 clockKHz;
    quint16 h[4]; // display, sync start, sync end, total
    quint16 v[4];
};
// Clock divided by the two totals gives the refresh rate. For 1440x900 that is 106500000 / (1904 x
// 934), about 59.9 Hz, at a line rate of about 55.9 kHz; both lie inside the ranges of the server
// configuration.
const Mode modes[] = {
    {"1440x900", 106500, {1440, 1528, 1672, 1904}, {900, 903, 909, 934}},
    {"1920x1080", 173000, {1920, 2048, 2248, 2576}, {1080, 1083, 1088, 1120}},
    {"1280x1024", 109000, {1280, 1368, 1496, 1712}, {1024, 1027, 1034, 1063}},
};
// addModes() insists on finding all four. resetMonitors() switches on the first two and leaves the
// others off for tests that plug in another connector.
const char* deskOutputs[] = {"DUMMY0", "DUMMY1", "DUMMY2", "DUMMY3"};

// "1440x900" becomes "desk1440x900". Modes are created and later asked for through this one
// function, so the names agree.
QString modeName(const QString& size) {
    return QStringLiteral("desk") + size;
}

using processes::Pipe;
using processes::readLine;
using processes::Spawned;
using processes::spawnProcess;
using processes::writeFile;

// A helper that has not ended 2 s after SIGTERM is killed.
void endGroup(pid_t pid) {
    processes::endGroup(pid, 2000);
}

} // namespace

// Takes over the process and the write end of its input; both are released in kill().
Client::Client(pid_t pid, int input, std::vector<quint32> windows)
    : m_pid(pid)
    , m_input(input)
    , m_windows(std::move(windows)) {}

Client::~Client() {
    kill();
}

// May be called by a test and again by the destructor. The descriptor is set to -1 after closing,
// so a second call cannot close a number that has meanwhile been given to another file.
void Client::kill() {
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
    endGroup(m_pid);
    m_pid = 0;
}

Desk::Desk() = default;

Desk::~Desk() {
    stop();
}

Desk* Desk::current() {
    return currentDesk;
}

void Desk::setCurrent(Desk* desk) {
    currentDesk = desk;
}

// For helpers that keep running. The pid is recorded so that stop() ends it, and a failed start
// returns a pid of 0 or less and records nothing.
pid_t Desk::spawn(const QStringList& command, const QString& logName) {
    const Spawned s = spawnProcess(command, m_dir + u'/' + logName, Pipe::none);
    if (s.pid > 0)
        m_processes.push_back(s.pid);
    return s.pid;
}

// For commands that end by themselves. They are waited for here and so never enter m_processes.
// The result is the exit code, or -1 when the command could not start, ran past the timeout or was
// ended by a signal.
int Desk::run(const QStringList& command, int timeoutMs) {
    const Spawned s = spawnProcess(command, m_dir + QStringLiteral("/commands.log"), Pipe::none);
    if (s.pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // WNOHANG returns 0 while the command still runs, which leaves room to check the time. The
    // call that sees it end also reaps it.
    while (::waitpid(s.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            endGroup(s.pid);
            return -1;
        }
        QThread::msleep(2);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Does nothing on a desk that is already running, whatever the options say. A step that fails
// returns at once and leaves the helpers started so far in m_processes, where stop() or the
// destructor ends them.
bool Desk::start(const Options& options) {
    if (isRunning())
        return true;
    // A writable array, because mkdtemp() replaces the six X characters in place.
    char pattern[] = "/tmp/quillamore-desk-XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    // The commands are collected first and checked together, so a missing program is reported
    // before any process has been started. DISPLAY is set once the server has its number, and the
    // programs started after that inherit it.
    QStringList commands{QStringLiteral("Xorg"), QStringLiteral("xrandr")};
    if (options.windowManager)
        commands << name(options.windowManagerKind);
    if (options.panel)
        commands << QStringLiteral("tint2");
    if (options.compositor)
        commands << QStringLiteral("xcompmgr");
    if (options.buses)
        commands << QStringLiteral("dbus-daemon");
    m_error = processes::missingCommand(commands);
    if (!m_error.isEmpty())
        return false;
    if (!startXorg())
        return false;
    ::setenv("DISPLAY", m_display.constData(), 1);

    // Has to come before resetMonitors(), which asks xrandr for these modes by name.
    if (!addModes()) {
        m_error = QStringLiteral("could not add the desk's modes");
        return false;
    }
    if (!resetMonitors()) {
        m_error = QStringLiteral("the desk monitors did not come up");
        return false;
    }

    // The window manager comes before the panel: startPanel() looks for the panel among the
    // windows of the client list, and the window manager keeps that list.
    if (options.windowManager && !startWindowManager(options.windowManagerKind))
        return false;
    if (options.panel && !startPanel(options.panelKind))
        return false;
    if (options.compositor && !startCompositor())
        return false;
    // The bus addresses go into this process's environment, so programs started from now on
    // inherit them and connect to the desk's buses instead of those of the session.
    if (options.buses) {
        if (!processes::startBuses(m_dir, m_sessionBus, m_systemBus, m_processes, m_error))
            return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_sessionBus.toLocal8Bit().constData(), 1);
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.toLocal8Bit().constData(), 1);
    }
    return true;
}

// Replaces a running panel. The kind is remembered so that startWindowManager() can bring the same
// panel up again.
bool Desk::startPanel(const Panel& panel) {
    stopPanel();
    m_panelKind = panel;
    const QString rc = m_dir + QStringLiteral("/tint2rc");
    writeFile(rc, tint2Config(panel));
    // HOME and XDG_CONFIG_HOME point into the desk's folder, so the settings of the user who runs
    // the tests have no influence.
    m_panel =
        spawn({QStringLiteral("env"), QStringLiteral("HOME=") + m_dir,
               QStringLiteral("XDG_CONFIG_HOME=") + m_dir, QStringLiteral("tint2"), QStringLiteral("-c"), rc},
              QStringLiteral("tint2.log"));
    if (!waitUntil([this] { return panelReserved(); }, 10000)) {
        m_error = QStringLiteral("tint2 reserved no space");
        return false;
    }
    // The tray is announced separately from the reserved space, so a panel that has its strut may
    // not have its tray yet.
    if (panel.tray && !waitUntil([this] { return trayRunning(); }, 10000)) {
        m_error = QStringLiteral("tint2 started no system tray");
        return false;
    }
    return true;
}

void Desk::stopPanel() {
    if (m_panel <= 0)
        return;
    endGroup(m_panel);
    // Taken off the list because the process has ended: stop() must not signal a pid the system
    // may have given to another process.
    std::erase(m_processes, m_panel);
    m_panel = 0;
    // its strut goes with its window; the next panel must not be mistaken for it
    waitUntil([this] { return !panelReserved(); }, 5000);
}

bool Desk::trayRunning() const {
    return ownsSelection(QByteArrayLiteral("_NET_SYSTEM_TRAY_S0"));
}

// A tray or compositor shows that it is running by owning a selection named after the screen, here
// screen 0. False covers a missing owner as well as a server that does not answer, so waiting for
// a helper to go also ends when the server is gone.
bool Desk::ownsSelection(const QByteArray& name) const {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(1);
    auto atom = c.pending(xcb_intern_atom(c.raw(), 0, quint16(name.size()), name.constData()))
                    .take<xcb_intern_atom_reply_t>(deadline);
    if (!atom)
        return false;
    auto owner = c.pending(xcb_get_selection_owner(c.raw(), atom->atom))
                     .take<xcb_get_selection_owner_reply_t>(deadline);
    return owner && owner->owner != XCB_NONE;
}

// Asks the window manager to add or remove up to two states, such as both directions of a
// maximize. True means that the X server has handled the request; whether the window manager
// followed it has to be checked separately.
bool Desk::requestState(quint32 window, bool add, const QByteArray& first, const QByteArray& second) const {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(1);
    const auto atom = [&](const QByteArray& name) -> xcb_atom_t {
        // An empty name becomes atom 0, which the protocol reads as no second state, so a single
        // state can be asked for.
        if (name.isEmpty())
            return XCB_ATOM_NONE;
        auto reply = c.pending(xcb_intern_atom(c.raw(), 0, quint16(name.size()), name.constData()))
                         .take<xcb_intern_atom_reply_t>(deadline);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    // Zeroed first, so the fifth data word, which is not set below, goes out as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(QByteArrayLiteral("_NET_WM_STATE"));
    event.data.data32[0] = add ? 1 : 0;
    event.data.data32[1] = atom(first);
    event.data.data32[2] = atom(second);
    event.data.data32[3] = 2; // from a pager
    // Sent to the root window with the substructure masks. That is how it reaches the window
    // manager and not the window named in the event.
    xcb_send_event(c.raw(), 0, c.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // a round trip: the server has passed the request on before this connection closes
    return c.pending(xcb_get_input_focus(c.raw())).take<xcb_get_input_focus_reply_t>(deadline).status ==
           x11::ReplyStatus::ok;
}

// Starts the kind used last, for tests that stop the window manager and want it back.
bool Desk::startWindowManager() {
    return startWindowManager(m_windowManagerKind);
}

// The result is the command that start() checks for, the name of the log file and the name in
// error texts, so it has to stay the real program name.
QString Desk::name(WindowManager kind) {
    switch (kind) {
    case WindowManager::icewm:
        return QStringLiteral("icewm");
    case WindowManager::fluxbox:
        return QStringLiteral("fluxbox");
    case WindowManager::openbox:
        break;
    }
    return QStringLiteral("openbox");
}

bool Desk::startWindowManager(WindowManager kind) {
    // the one running goes first, and with it its check window, so the new one is not taken for it
    if (stopWindowManager() && !waitUntil([this] { return !windowManagerRunning(); }, 5000)) {
        m_error = QStringLiteral("the previous window manager did not go");
        return false;
    }
    // Stored before the start is known to succeed, so a later call without a kind tries this one
    // again.
    m_windowManagerKind = kind;
    QStringList command{QStringLiteral("env"), QStringLiteral("HOME=") + m_dir,
                        QStringLiteral("XDG_CONFIG_HOME=") + m_dir};
    switch (kind) {
    case WindowManager::openbox: {
        const QString rc = m_dir + QStringLiteral("/openbox-rc.xml");
        // Copied only when absent, so a restart keeps using the file that is already in the desk's
        // folder. Without a system file to copy, openbox runs without --config-file.
        if (!QFile::exists(rc))
            QFile::copy(QStringLiteral("/etc/xdg/openbox/rc.xml"), rc);
        command << QStringLiteral("openbox") << QStringLiteral("--sm-disable");
        if (QFile::exists(rc))
            command << QStringLiteral("--config-file") << rc;
        break;
    }
    case WindowManager::icewm: {
        // no taskbar of its own (tint2 is the desk's panel); icewm alone, without icewm-session, starts
        // no background, tray or startup programs
        const QString folder = m_dir + QStringLiteral("/icewm");
        QDir().mkpath(folder);
        // Two workspaces, the same number that fluxbox gets below, and new windows take the focus
        // when they appear.
        writeFile(folder + QStringLiteral("/preferences"), QByteArrayLiteral(R"(ShowTaskBar=0
WorkspaceNames=" 1 ", " 2 "
ClickToFocus=1
FocusOnMap=1
FocusOnAppRaise=0
RequestFocusOnAppRaise=0
ArrangeWindowsOnScreenSizeChange=1
GrabRootWindow=0
)"));
        command << QStringLiteral("ICEWM_PRIVCFG=") + folder << QStringLiteral("icewm")
                << QStringLiteral("--config=") + folder + QStringLiteral("/preferences");
        break;
    }
    case WindowManager::fluxbox: {
        // its own files where it looks for them, in the desk's home (else it copies its defaults over the
        // -rc file): no menu, keys, apps or toolbar, and a style of its own (the default style's wallpaper
        // fails here, and fbsetbg says so in an xmessage window)
        const QString folder = m_dir + QStringLiteral("/.fluxbox");
        QDir().mkpath(folder);
        // The files are written empty so that fluxbox finds them and has nothing to load from
        // them.
        for (const char* empty : {"menu", "keys", "apps", "slitlist", "windowmenu", "overlay"})
            writeFile(folder + u'/' + QLatin1String(empty), {});
        writeFile(folder + QStringLiteral("/style"), QByteArrayLiteral("background: none\n"));
        QByteArray init = "session.screen0.workspaces: 2\n"
                          "session.screen0.workspaceNames: 1,2,\n"
                          "session.screen0.toolbar.visible: false\n"
                          "session.screen0.focusModel: ClickToFocus\n"
                          "session.screen0.focusNewWindows: true\n"
                          "session.screen0.windowPlacement: RowSmartPlacement\n"
                          "session.screen0.workspacewarping: false\n"
                          "session.screen0.allowRemoteActions: false\n"
                          "session.configVersion: 13\n";
        // These resources hold full paths, which are known only once the temporary folder exists,
        // so they are appended to the fixed settings.
        const std::pair<const char*, const char*> files[] = {{"menuFile", "menu"},
                                                             {"keyFile", "keys"},
                                                             {"appsFile", "apps"},
                                                             {"slitlistFile", "slitlist"},
                                                             {"styleFile", "style"}};
        for (const auto& [resource, file] : files)
            init += "session." + QByteArray(resource) + ": " + folder.toLocal8Bit() + '/' + file + '\n';
        init += "session.screen0.windowMenu: " + folder.toLocal8Bit() + "/windowmenu\n";
        writeFile(folder + QStringLiteral("/init"), init);
        command << QStringLiteral("fluxbox") << QStringLiteral("-rc") << folder + QStringLiteral("/init");
        break;
    }
    }
    m_windowManager = spawn(command, name(kind) + QStringLiteral(".log"));
    // A started process is not enough: clients must be managed from here on, so this waits until
    // the window manager has announced itself on the root window.
    if (!waitUntil([this] { return windowManagerRunning(); }, 10000)) {
        m_error = name(kind) + QStringLiteral(" did not start");
        return false;
    }
    // a panel that ran before is managed again, its space reserved; one the new window manager did not take
    // up (it can come out of a window manager that was killed in a bad state) starts anew
    if (m_panel > 0 && !waitUntil([this] { return panelReserved(); }, 10000)) {
        // A copy, because startPanel() takes a reference and assigns m_panelKind from it.
        const Panel again = m_panelKind;
        if (!startPanel(again)) {
            // Puts the window manager in front of the panel's own reason, so the message shows
            // which combination failed.
            m_error = name(kind) + QStringLiteral(" reserved no space for the panel: ") + m_error;
            return false;
        }
    }
    return true;
}

// Ends a helper started through spawn(). A pid that is not on the list is ignored, so a second
// call for the same helper does nothing. Window manager, panel and compositor have stop functions
// of their own, which reset their fields too.
void Desk::end(pid_t helper) {
    if (helper <= 0 || std::find(m_processes.begin(), m_processes.end(), helper) == m_processes.end())
        return;
    endGroup(helper);
    std::erase(m_processes, helper);
}

// Asking again while a compositor is recorded succeeds without starting a second one.
bool Desk::startCompositor() {
    if (m_compositor > 0)
        return true;
    m_compositor = spawn({QStringLiteral("xcompmgr")}, QStringLiteral("xcompmgr.log"));
    if (!waitUntil([this] { return compositorRunning(); }, 5000)) {
        m_error = QStringLiteral("xcompmgr did not start");
        return false;
    }
    return true;
}

void Desk::stopCompositor() {
    if (m_compositor <= 0)
        return;
    endGroup(m_compositor);
    std::erase(m_processes, m_compositor);
    m_compositor = 0;
    // The selection is released when the compositor's connection closes; waiting for that keeps a
    // following start from taking the old owner for the new one.
    waitUntil([this] { return !compositorRunning(); }, 5000);
}

bool Desk::compositorRunning() const {
    return ownsSelection(QByteArrayLiteral("_NET_WM_CM_S0"));
}

// The result says whether there was one to stop. It does not wait for the check window to
// disappear; startWindowManager() does that when it replaces one.
bool Desk::stopWindowManager() {
    if (m_windowManager <= 0)
        return false;
    // fluxbox can deadlock in its SIGTERM handler (it frees memory there): killed after a while
    endGroup(m_windowManager);
    std::erase(m_processes, m_windowManager);
    m_windowManager = 0;
    return true;
}

// Ends the server first, while its clients are still connected, so they lose it as in a crash.
// stop() then ends the remaining helpers and removes the folder, so the desk has to be started
// anew afterwards.
void Desk::killServer() {
    if (m_xorg <= 0)
        return;
    endGroup(m_xorg);
    std::erase(m_processes, m_xorg);
    stop();
}

// The server chooses a free display number itself and writes it to descriptor 3, so desks can run
// beside other X servers. With "5" and a line end on the pipe, the display becomes ":5". The line
// also tells that the server is ready to take connections.
bool Desk::startXorg() {
    const QString config = m_dir + QStringLiteral("/xorg.conf");
    writeFile(config, xorgConfig);
    // An empty folder for -configdir, in place of the machine's own one with its extra settings.
    QDir().mkpath(m_dir + QStringLiteral("/xorg.conf.d"));
    // With -noreset the server keeps its state when the last client leaves. The checks here
    // connect and disconnect all the time, and a reset in between would drop what was set up so
    // far.
    const Spawned s =
        spawnProcess({QStringLiteral("Xorg"), QStringLiteral("-config"), config, QStringLiteral("-configdir"),
                      m_dir + QStringLiteral("/xorg.conf.d"), QStringLiteral("-noreset"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-logfile"),
                      m_dir + QStringLiteral("/Xorg.log"), QStringLiteral("-displayfd"), QStringLiteral("3")},
                     m_dir + QStringLiteral("/Xorg.out"), Pipe::fd3);
    if (s.pid <= 0) {
        m_error = QStringLiteral("could not start Xorg");
        return false;
    }
    m_xorg = s.pid;
    // Recorded before the number is read, so a server that never reports one is still ended by
    // stop().
    m_processes.push_back(s.pid);
    const QByteArray number = readLine(s.output, 15000).trimmed();
    ::close(s.output);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xorg did not come up; see ") + m_dir + QStringLiteral("/Xorg.out");
        return false;
    }
    m_display = ':' + number;
    return true;
}

// One round trip for all modes on all desk outputs; xrandr would take one process per step.
bool Desk::addModes() {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(5);
    auto resources = c.pending(xcb_randr_get_screen_resources(c.raw(), c.root()))
                         .take<xcb_randr_get_screen_resources_reply_t>(deadline);
    if (!resources)
        return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_outputs(resources.get());
    std::vector<xcb_randr_output_t> wanted;
    for (int i = 0; i < xcb_randr_get_screen_resources_outputs_length(resources.get()); ++i) {
        auto info = c.pending(xcb_randr_get_output_info(c.raw(), outputs[i], XCB_CURRENT_TIME))
                        .take<xcb_randr_get_output_info_reply_t>(deadline);
        if (!info)
            continue;
        const QByteArray name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                              xcb_randr_get_output_info_name_length(info.get()));
        for (const char* desk : deskOutputs) {
            if (name == desk)
                wanted.push_back(outputs[i]);
        }
    }
    // Fewer outputs than the four expected would make later plug() calls fail in less obvious
    // ways, so the start fails here.
    if (wanted.size() != std::size(deskOutputs))
        return false;
    for (const Mode& mode : modes) {
        const QByteArray name = modeName(QString::fromLatin1(mode.size)).toLatin1();
        xcb_randr_mode_info_t info{};
        info.width = mode.h[0];
        info.height = mode.v[0];
        // For 1920x1080 this is 173000 x 1000 = 173000000 Hz, which fits the 32 bits of the field.
        info.dot_clock = mode.clockKHz * 1000;
        info.hsync_start = mode.h[1];
        info.hsync_end = mode.h[2];
        info.htotal = mode.h[3];
        info.vsync_start = mode.v[1];
        info.vsync_end = mode.v[2];
        info.vtotal = mode.v[3];
        info.name_len = quint16(name.size());
        // Negative horizontal and positive vertical sync, the polarity cvt gives its standard
        // timings.
        info.mode_flags = XCB_RANDR_MODE_FLAG_HSYNC_NEGATIVE | XCB_RANDR_MODE_FLAG_VSYNC_POSITIVE;
        auto created =
            c.pending(xcb_randr_create_mode(c.raw(), c.root(), info, quint32(name.size()), name.constData()))
                .take<xcb_randr_create_mode_reply_t>(deadline);
        if (!created)
            return false;
        for (xcb_randr_output_t output : wanted)
            xcb_randr_add_output_mode(c.raw(), output, created->mode);
    }
    // A round trip, so every mode is in place before xrandr looks.
    auto sync = c.pending(xcb_get_input_focus(c.raw())).take<xcb_get_input_focus_reply_t>(deadline);
    return bool(sync);
}

// Xorg is the first entry in the list, so going backwards ends the clients before the server they
// use. It can be called repeatedly: the list, the pids and the folder name are cleared.
void Desk::stop() {
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        endGroup(*it);
    m_processes.clear();
    m_xorg = 0;
    m_windowManager = 0;
    m_compositor = 0;
    m_panel = 0;
    // The check for an empty name matters, since QDir takes an empty path as the current
    // directory. With QUILLAMORE_DESK_KEEP set to something, the folder and its logs stay for
    // inspection.
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty("QUILLAMORE_DESK_KEEP"))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}

// Tests the condition before the time, so it runs at least once even with a timeout of 0. The
// condition may take time itself, so the wait can last somewhat longer than asked.
bool Desk::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(5);
    }
}

// Three things must hold: the root window names a check window, that window exists and names
// itself, and the supported list includes the client list. The same function serves to wait for a
// start and for an end.
bool Desk::windowManagerRunning() const {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(1);
    x11::Pending request =
        c.getProperty(c.root(), c.atom(x11::Atom::_NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    auto reply = request.take<xcb_get_property_reply_t>(deadline);
    const auto check = x11::cardinals(reply.get());
    if (check.empty())
        return false;
    // A window manager that quit leaves the root property behind; its own window is gone with it.
    x11::Pending self =
        c.getProperty(check.front(), c.atom(x11::Atom::_NET_SUPPORTING_WM_CHECK), XCB_ATOM_WINDOW, 1);
    const auto selfCheck = x11::cardinals(self.take<xcb_get_property_reply_t>(deadline).get());
    // The property on the check window has to hold the window's own id. This also rules out an id
    // left over on the root that now belongs to an unrelated window.
    if (selfCheck.empty() || selfCheck.front() != check.front())
        return false;
    // managing: it keeps the client list (set last by some, after they took over the screen)
    x11::Pending supported = c.getProperty(c.root(), c.atom(x11::Atom::_NET_SUPPORTED), XCB_ATOM_ATOM, 4096);
    const auto atoms = x11::cardinals(supported.take<xcb_get_property_reply_t>(deadline).get());
    return std::find(atoms.begin(), atoms.end(), c.atom(x11::Atom::_NET_CLIENT_LIST)) != atoms.end();
}

bool Desk::panelReserved() const {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(1);
    x11::Pending request = x11::requestClientList(c);
    for (xcb_window_t w : x11::takeWindowList(request, deadline).value_or(std::vector<xcb_window_t>{})) {
        x11::Pending strut =
            c.getProperty(w, c.atom(x11::Atom::_NET_WM_STRUT_PARTIAL), XCB_ATOM_CARDINAL, 12);
        auto reply = strut.take<xcb_get_property_reply_t>(deadline);
        // A partial strut has twelve numbers: the four edge widths and a start and end for each
        // edge. Anything shorter is no valid reservation. The search covers all windows on the
        // client list, so it does not matter which one carries the strut.
        if (x11::cardinals(reply.get()).size() == 12)
            return true;
    }
    return false;
}

bool Desk::xrandr(const QStringList& arguments) {
    return run(QStringList{QStringLiteral("xrandr")} + arguments) == 0;
}

// The result is -1 when the server gives no answer, which keeps that apart from a desk with no
// monitors.
int Desk::monitorCount() const {
    x11::Connection c(m_display);
    const auto monitors = x11::readMonitors(c, x11::deadlineAfter(1));
    return monitors ? int(monitors->size()) : -1;
}

// Sets the output's EDID property, or removes it when the block is empty, then reads it back. True
// means the server now holds exactly this block; for an empty one, that it holds no data. An
// unknown output gives false.
bool Desk::setEdid(const QString& output, const QByteArray& block) {
    x11::Connection c(m_display);
    if (!c.isUp())
        return false;
    const auto deadline = x11::deadlineAfter(2);
    auto resources = c.pending(xcb_randr_get_screen_resources_current(c.raw(), c.root()))
                         .take<xcb_randr_get_screen_resources_current_reply_t>(deadline);
    if (!resources)
        return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    const xcb_atom_t edid = c.atom(x11::Atom::EDID);
    for (int i = 0; i < count; ++i) {
        auto info = c.pending(xcb_randr_get_output_info(c.raw(), outputs[i], resources->config_timestamp))
                        .take<xcb_randr_get_output_info_reply_t>(deadline);
        if (!info ||
            QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                              xcb_randr_get_output_info_name_length(info.get())) != output)
            continue;
        if (block.isEmpty())
            xcb_randr_delete_output_property(c.raw(), outputs[i], edid);
        else
            xcb_randr_change_output_property(c.raw(), outputs[i], edid, XCB_ATOM_INTEGER, 8,
                                             XCB_PROP_MODE_REPLACE, quint32(block.size()), block.constData());
        // The length counts units of four bytes, so 256 allows 1024 bytes, or eight EDID blocks of
        // 128. The reply also proves that the change before it has been handled.
        auto held = c.pending(xcb_randr_get_output_property(c.raw(), outputs[i], edid,
                                                            XCB_GET_PROPERTY_TYPE_ANY, 0, 256, 0, 0))
                        .take<xcb_randr_get_output_property_reply_t>(deadline);
        if (!held)
            return false;
        return QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(held.get())),
                          xcb_randr_get_output_property_data_length(held.get())) == block;
    }
    return false;
}

// The relation is an xrandr option such as --right-of, applied to the other output. Success means
// that the number of monitors has grown, so calling this for an output that is already on ends in
// a timeout and false.
bool Desk::plug(const QString& output, const QString& mode, const QString& relation,
                const QString& relativeTo) {
    const int before = monitorCount();
    if (!xrandr({QStringLiteral("--output"), output, QStringLiteral("--mode"), modeName(mode), relation,
                 relativeTo}))
        return false;
    return waitUntil([&] { return monitorCount() > before; });
}

bool Desk::unplug(const QString& output) {
    const int before = monitorCount();
    if (!xrandr({QStringLiteral("--output"), output, QStringLiteral("--off")}))
        return false;
    return waitUntil([&] { return monitorCount() < before; });
}

// Returns as soon as xrandr has succeeded; unlike plug() and unplug() it waits for no visible
// effect.
bool Desk::setPrimary(const QString& output) {
    return xrandr({QStringLiteral("--output"), output, QStringLiteral("--primary")});
}

// Restores the state tests start from: no EDIDs, DUMMY0 as primary at 1440x900 and DUMMY1 at
// 1920x1080 directly to its right, hence x = 1440. The EDIDs go first, so identities set by an
// earlier test do not outlive it.
bool Desk::resetMonitors() {
    for (const char* output : deskOutputs)
        if (!setEdid(QString::fromLatin1(output), {}))
            return false;
    const bool ok =
        xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--mode"),
                modeName(QStringLiteral("1440x900")), QStringLiteral("--pos"), QStringLiteral("0x0"),
                QStringLiteral("--primary"), QStringLiteral("--output"), QStringLiteral("DUMMY1"),
                QStringLiteral("--mode"), modeName(QStringLiteral("1920x1080")), QStringLiteral("--pos"),
                QStringLiteral("1440x0"), QStringLiteral("--output"), QStringLiteral("DUMMY2"),
                QStringLiteral("--off"), QStringLiteral("--output"), QStringLiteral("DUMMY3"),
                QStringLiteral("--off")});
    if (!ok)
        return false;
    // Compares positions and sizes, not just the count, because two monitors left in another
    // arrangement would also count as two.
    return waitUntil([this] {
        x11::Connection c(m_display);
        const auto monitors = x11::readMonitors(c, x11::deadlineAfter(1));
        return monitors && monitors->size() == 2 &&
               monitors->front().rect == x11::PixelRect{0, 0, 1440, 900} &&
               (*monitors)[1].rect == x11::PixelRect{1440, 0, 1920, 1080};
    });
}

// The client prints one line when its windows exist: "ready" followed by their ids, so "ready 41
// 42" yields the windows 41 and 42. The timeout applies to that line and then again to the wait
// for the window manager, so a call can take about twice as long.
std::unique_ptr<Client> Desk::startClient(const QStringList& arguments, int timeoutMs) {
    const Spawned s = spawnProcess(QStringList{QStringLiteral(QUILLAMORE_DESK_CLIENT)} + arguments,
                                   m_dir + QStringLiteral("/clients.log"), Pipe::stdoutAndInput);
    if (s.pid <= 0)
        return nullptr;
    const QByteArray line = readLine(s.output, timeoutMs);
    ::close(s.output);
    std::vector<quint32> windows;
    const QList<QByteArray> words = line.split(' ');
    for (qsizetype i = 1; i < words.size(); ++i)
        windows.push_back(words[i].toUInt());
    // Created before the line is checked, so each return of nullptr below destroys it, which ends
    // the process and closes its input.
    auto client = std::make_unique<Client>(s.pid, s.input, windows);
    if (!line.startsWith("ready"))
        return nullptr;
    // Needs a running window manager. A window counts once it is on the client list and has a
    // WM_STATE, which a window manager sets on the windows it manages; until both hold, a test
    // could move a window that is not yet under its control.
    const bool managed = waitUntil(
        [&] {
            x11::Connection c(m_display);
            x11::Pending request = x11::requestClientList(c);
            const auto deadline = x11::deadlineAfter(1);
            const auto list = x11::takeWindowList(request, deadline).value_or(std::vector<xcb_window_t>{});
            for (quint32 w : windows) {
                if (std::find(list.begin(), list.end(), w) == list.end())
                    return false;
                x11::Pending state =
                    c.getProperty(w, c.atom(x11::Atom::WM_STATE), XCB_GET_PROPERTY_TYPE_ANY, 2);
                if (x11::cardinals(state.take<xcb_get_property_reply_t>(deadline).get()).empty())
                    return false;
            }
            return true;
        },
        timeoutMs);
    return managed ? std::move(client) : nullptr;
}

} // namespace desk

} // namespace quillamore
