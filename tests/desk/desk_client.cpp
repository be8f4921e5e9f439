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
//   --state maximized|fullscreen|minimized|normal
//   --strut L,R,T,B,...      _NET_WM_STRUT_PARTIAL (twelve values) and _NET_WM_STRUT (the first four)
//   --churn                  after opening, create, map and destroy windows as fast as possible
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::vector<uint32_t> strut;
};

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

    if (s.state == "minimized") {
        const uint32_t wmHints[9] = {2, 0, 3}; // StateHint, IconicState
        setProperty(w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wmHints, 9);
    } else if (s.state == "maximized") {
        const xcb_atom_t states[] = {atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                     atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
        setProperty(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, states, 2);
    } else if (s.state == "fullscreen") {
        const xcb_atom_t state = atom("_NET_WM_STATE_FULLSCREEN");
        setProperty(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, &state, 1);
    }
    if (s.strut.size() == 12) {
        setProperty(w, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, s.strut.data(), 12);
        setProperty(w, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, s.strut.data(), 4);
    }
    xcb_map_window(c, w);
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
        } else if (arg == "--strut") {
            s.strut.clear();
            const std::string v = next();
            for (size_t at = 0; at < v.size();) {
                s.strut.push_back(uint32_t(std::strtoul(v.c_str() + at, nullptr, 10)));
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
