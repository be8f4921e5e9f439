// A small X client for the test desk: opens windows with the properties a test asks for, prints
// "ready" and their ids, and stays until its input closes or it is killed.
//
//   desk_client [settings] --open N [settings] --open N ... [--churn]
//
// Settings apply to the windows opened after them:
//   --class INSTANCE,CLASS   WM_CLASS ("" gives an empty class; --no-class leaves it out)
//   --role ROLE              WM_WINDOW_ROLE
//   --title TEXT             _NET_WM_NAME (UTF-8) and WM_NAME
//   --title-hex HEX          _NET_WM_NAME as raw bytes (for invalid UTF-8), no WM_NAME
//   --wm-name-hex HEX        WM_NAME only, raw Latin-1 bytes
//   --title-size N           a title of N characters
//   --type normal|dialog|utility|dock|none
//   --border N               border width
//   --geometry WxH+X+Y       requested size and position
//   --fixed                  size hints forbid any other size
//   --transient              transient for this client's first window
//   --pid N|none             _NET_WM_PID (default: this process)
//   --state STATE[,STATE...] maximized (both directions), vertical, horizontal (maximized in one),
//                            fullscreen, minimized, sticky, normal; combined with commas
//   --desktop N              _NET_WM_DESKTOP, the workspace from 0 (default: the window manager's choice)
//   --ask initial|message|both
//                            how the state and workspace are asked for: properties set before mapping
//                            (the default), client messages to the root once the window manager manages
//                            the window (_NET_WM_STATE add, WM_CHANGE_STATE IconicState, _NET_WM_DESKTOP),
//                            or both; with messages "ready" waits (bounded) until the window shows them
//   --csd L,R,T,B            drawn by the client as GTK does: no decorations asked of the window manager
//                            (_MOTIF_WM_HINTS) and a shadow of these widths (_GTK_FRAME_EXTENTS)
//   --strut L,R,T,B,...      _NET_WM_STRUT_PARTIAL (twelve values) and _NET_WM_STRUT (the first four)
//   --churn                  after opening, create, map and destroy windows as fast as possible
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace quillamore {

namespace {

struct Settings {
    bool hasClass = true;
    std::string instance = "deskclient";
    std::string className = "DeskClient";
    std::string role;
    std::string netName = "Desk window";
    bool hasNetName = true;
    std::string wmName = "Desk window";
    bool hasWmName = true;
    std::string type = "normal";
    int border = 0;
    int width = 300, height = 200, x = 100, y = 100;
    bool fixed = false;
    bool transient = false;
    long pid = -1; // -1: our own, 0: none
    std::string state = "normal";
    long desktop = -1; // -1: not asked for
    bool askInitial = true;
    bool askByMessage = false;
    std::vector<uint32_t> strut;
    std::vector<uint32_t> csd; // shadow widths, empty: decorated by the window manager
};

// What a window asked for, kept until the window manager manages it when asked by message.
struct Asked {
    xcb_window_t window;
    Settings settings;
};
std::vector<Asked> asked;

bool hasState(const Settings& s, const char* name) {
    const std::string list = "," + s.state + ",";
    return list.find("," + std::string(name) + ",") != std::string::npos;
}

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;
std::vector<xcb_window_t> opened;

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

void setProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, int format, const void* data,
                 size_t count) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, uint8_t(format), uint32_t(count), data);
}

// The _NET_WM_STATE atoms the settings ask for.
std::vector<xcb_atom_t> netStates(const Settings& s) {
    std::vector<xcb_atom_t> states;
    if (hasState(s, "maximized") || hasState(s, "vertical"))
        states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    if (hasState(s, "maximized") || hasState(s, "horizontal"))
        states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    if (hasState(s, "fullscreen"))
        states.push_back(atom("_NET_WM_STATE_FULLSCREEN"));
    if (hasState(s, "sticky"))
        states.push_back(atom("_NET_WM_STATE_STICKY"));
    return states;
}

// A sticky window is on every workspace (0xFFFFFFFF), as toolkits ask for it beside the state.
long wantedDesktop(const Settings& s) {
    return hasState(s, "sticky") ? long(0xFFFFFFFFu) : s.desktop;
}

std::vector<uint32_t> cardinalProperty(xcb_window_t w, xcb_atom_t property) {
    std::vector<uint32_t> values;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void sleepMs(long ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&t, nullptr);
}

// Polls until the condition holds or about `ms` milliseconds passed.
template <class Condition> bool waitFor(Condition condition, long ms) {
    for (long waited = 0; waited <= ms; waited += 10) {
        if (condition())
            return true;
        sleepMs(10);
    }
    return false;
}

void sendToRoot(xcb_window_t w, xcb_atom_t type, std::vector<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    data.resize(5);
    std::memcpy(event.data.data32, data.data(), 5 * sizeof(uint32_t));
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// The window shows everything it asked for: its states, its workspace, iconic when minimized.
bool showsAsked(const Asked& a) {
    const std::vector<uint32_t> states = cardinalProperty(a.window, atom("_NET_WM_STATE"));
    for (xcb_atom_t wanted : netStates(a.settings))
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            return false;
    if (const long desktop = wantedDesktop(a.settings); desktop >= 0) {
        const std::vector<uint32_t> now = cardinalProperty(a.window, atom("_NET_WM_DESKTOP"));
        if (now.empty() || now.front() != uint32_t(desktop))
            return false;
    }
    if (hasState(a.settings, "minimized")) {
        const std::vector<uint32_t> wmState = cardinalProperty(a.window, atom("WM_STATE"));
        if (wmState.empty() || wmState.front() != 3)
            return false;
    }
    return true;
}

// As a client asks once its window is managed (the window manager set WM_STATE on it): the workspace,
// the states (source indication 1, an application), and minimizing last.
void askByMessages() {
    for (const Asked& a : asked) {
        waitFor([&] { return !cardinalProperty(a.window, atom("WM_STATE")).empty(); }, 5000);
        if (const long desktop = wantedDesktop(a.settings); desktop >= 0)
            sendToRoot(a.window, atom("_NET_WM_DESKTOP"), {uint32_t(desktop), 1});
        const std::vector<xcb_atom_t> states = netStates(a.settings);
        for (size_t i = 0; i < states.size(); i += 2)
            sendToRoot(a.window, atom("_NET_WM_STATE"),
                       {1, states[i], i + 1 < states.size() ? states[i + 1] : 0, 1});
        if (hasState(a.settings, "minimized"))
            sendToRoot(a.window, atom("WM_CHANGE_STATE"), {3});
        xcb_flush(c);
    }
    for (const Asked& a : asked)
        waitFor([&] { return showsAsked(a); }, 3000);
}

xcb_window_t openWindow(const Settings& s) {
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(s.x), int16_t(s.y), uint16_t(s.width),
                      uint16_t(s.height), uint16_t(s.border), XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (s.hasClass) {
        std::string wmClass = s.instance + '\0' + s.className + '\0';
        if (s.instance.empty() && s.className.empty())
            wmClass.clear();
        setProperty(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, wmClass.data(), wmClass.size());
    }
    if (!s.role.empty())
        setProperty(w, atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING, 8, s.role.data(), s.role.size());
    if (s.hasNetName)
        setProperty(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, s.netName.data(), s.netName.size());
    if (s.hasWmName)
        setProperty(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, s.wmName.data(), s.wmName.size());
    if (s.type != "none") {
        const std::string name = "_NET_WM_WINDOW_TYPE_" + std::string(s.type == "normal"    ? "NORMAL"
                                                                      : s.type == "dialog"  ? "DIALOG"
                                                                      : s.type == "utility" ? "UTILITY"
                                                                                            : "DOCK");
        const xcb_atom_t type = atom(name.c_str());
        setProperty(w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, &type, 1);
    }
    const uint32_t pid = s.pid < 0 ? uint32_t(getpid()) : uint32_t(s.pid);
    if (s.pid != 0)
        setProperty(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
    if (s.transient && !opened.empty())
        setProperty(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &opened.front(), 1);

    // WM_NORMAL_HINTS: user position and size, and min = max for a fixed window.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2; // USPosition | USSize
    hints[1] = uint32_t(s.x);
    hints[2] = uint32_t(s.y);
    hints[3] = uint32_t(s.width);
    hints[4] = uint32_t(s.height);
    if (s.fixed) {
        hints[0] |= 16 | 32; // PMinSize | PMaxSize
        hints[5] = hints[7] = uint32_t(s.width);
        hints[6] = hints[8] = uint32_t(s.height);
    }
    setProperty(w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints, 18);

    if (s.askInitial) {
        if (hasState(s, "minimized")) {
            const uint32_t wmHints[9] = {2, 0, 3}; // StateHint, IconicState
            setProperty(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wmHints, 9);
        }
        const std::vector<xcb_atom_t> states = netStates(s);
        if (!states.empty())
            setProperty(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, states.data(), states.size());
        if (const long desktop = wantedDesktop(s); desktop >= 0) {
            const uint32_t value = uint32_t(desktop);
            setProperty(w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, &value, 1);
        }
    }
    if (s.csd.size() == 4) {
        const uint32_t motif[5] = {2, 0, 0, 0, 0}; // MWM_HINTS_DECORATIONS: none
        setProperty(w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, motif, 5);
        setProperty(w, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, s.csd.data(), 4);
    }
    if (s.strut.size() == 12) {
        setProperty(w, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, s.strut.data(), 12);
        setProperty(w, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, s.strut.data(), 4);
    }
    xcb_map_window(c, w);
    if (s.askByMessage)
        asked.push_back({w, s});
    return w;
}

[[noreturn]] void churn(const Settings& s) {
    for (;;) {
        const xcb_window_t w = openWindow(s);
        xcb_flush(c);
        xcb_destroy_window(c, w);
        xcb_flush(c);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            std::exit(1);
    }
}

} // namespace

int run(int argc, char** argv) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "desk_client: no display\n");
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    Settings s;
    bool churning = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--class") {
            const std::string v = next();
            const auto comma = v.find(',');
            s.hasClass = true;
            s.instance = comma == std::string::npos ? v : v.substr(0, comma);
            s.className = comma == std::string::npos ? v : v.substr(comma + 1);
        } else if (arg == "--no-class") {
            s.hasClass = false;
        } else if (arg == "--role") {
            s.role = next();
        } else if (arg == "--title") {
            s.netName = s.wmName = next();
            s.hasNetName = s.hasWmName = true;
        } else if (arg == "--title-hex") {
            s.netName = fromHex(next());
            s.hasNetName = true;
            s.hasWmName = false;
        } else if (arg == "--wm-name-hex") {
            s.wmName = fromHex(next());
            s.hasWmName = true;
            s.hasNetName = false;
        } else if (arg == "--title-size") {
            s.netName = s.wmName = std::string(size_t(std::atol(next().c_str())), 'x');
        } else if (arg == "--type") {
            s.type = next();
        } else if (arg == "--border") {
            s.border = std::atoi(next().c_str());
        } else if (arg == "--geometry") {
            std::sscanf(next().c_str(), "%dx%d+%d+%d", &s.width, &s.height, &s.x, &s.y);
        } else if (arg == "--fixed") {
            s.fixed = true;
        } else if (arg == "--transient") {
            s.transient = true;
        } else if (arg == "--pid") {
            const std::string v = next();
            s.pid = v == "none" ? 0 : std::atol(v.c_str());
        } else if (arg == "--state") {
            s.state = next();
        } else if (arg == "--desktop") {
            s.desktop = std::atol(next().c_str());
        } else if (arg == "--ask") {
            const std::string v = next();
            s.askInitial = v != "message";
            s.askByMessage = v != "initial";
        } else if (arg == "--strut" || arg == "--csd") {
            std::vector<uint32_t>& values = arg == "--strut" ? s.strut : s.csd;
            values.clear();
            const std::string v = next();
            for (size_t at = 0; at < v.size();) {
                values.push_back(uint32_t(std::strtoul(v.c_str() + at, nullptr, 10)));
                const auto comma = v.find(',', at);
                at = comma == std::string::npos ? v.size() : comma + 1;
            }
        } else if (arg == "--open") {
            const int n = std::atoi(next().c_str());
            for (int k = 0; k < n; ++k)
                opened.push_back(openWindow(s));
        } else if (arg == "--churn") {
            churning = true;
        } else {
            std::fprintf(stderr, "desk_client: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!asked.empty()) {
        xcb_flush(c);
        askByMessages();
    }
    // a round trip: everything above has reached the server
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready");
    for (xcb_window_t w : opened)
        std::printf(" %u", w);
    std::printf("\n");
    std::fflush(stdout);

    if (churning)
        churn(s);

    pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                break;
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
        if (xcb_connection_has_error(c))
            break;
    }
    xcb_disconnect(c);
    return 0;
}

} // namespace quillamore

int main(int argc, char** argv) {
    return quillamore::run(argc, argv);
}
