#pragma once

#include "model/Rect.h"
#include "model/WindowState.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include <variant>

namespace quillamore {

// The accessibility interface to other applications' windows, as the window code above the platform
// seam sees it: elements, attributes that are read and written, error codes and typed values. The X11
// implementation answers from EWMH/ICCCM properties; tests answer from recorded window trees.

// A handle naming an application or a window. Equal handles denote the same application or the same
// window; a window's handle covers its lifetime, so a window created later under a reused X id is a
// different element.
struct Element {
    enum class Kind : quint8 { none, application, window };
    Kind kind = Kind::none;
    qint64 key = 0;       // application: process key; window: X window id
    quint64 lifetime = 0; // distinguishes successive windows that were given the same X id

    bool isValid() const { return kind != Kind::none; }
    friend bool operator==(const Element&, const Element&) = default;
};

inline size_t qHash(const Element& e, size_t seed = 0) {
    return qHashMulti(seed, int(e.kind), e.key, e.lifetime);
}

namespace ax {

// Error codes: 0 is success, anything else a failure.
enum class Error : int {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidElement = -25202,
    cannotComplete = -25204, // the application did not answer within the messaging timeout
    attributeUnsupported = -25205,
    noValue = -25212,
    apiDisabled = -25211,
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A wrapped geometry value ("AXValue"): a point or a size. Unwrapping as the other kind fails.
struct Value {
    std::variant<Point, Size> data;
    friend bool operator==(const Value&, const Value&) = default;
};

// Anything an attribute read can return. `Other` stands for a value of a type the program does not
// expect (a number where a string was meant, say); the monostate is "no value".
struct Other {
    QVariant value;
    friend bool operator==(const Other& a, const Other& b) { return a.value == b.value; }
};
using AnyValue =
    std::variant<std::monostate, bool, QString, Value, Element, QList<Element>, WindowState, Other>;

struct Reply {
    Error error = Error::failure;
    AnyValue value;
    bool ok() const { return error == Error::success; }
};

inline const QString windows = QStringLiteral("AXWindows");
inline const QString subrole = QStringLiteral("AXSubrole");
// Everything of a window's state at once (WindowState): maximized, full-screen, minimized, workspace.
inline const QString windowState = QStringLiteral("AXWindowState");
inline const QString identifier = QStringLiteral("AXIdentifier");
inline const QString title = QStringLiteral("AXTitle");
inline const QString position = QStringLiteral("AXPosition");
inline const QString size = QStringLiteral("AXSize");
inline const QString focusedWindow = QStringLiteral("AXFocusedWindow");
inline const QString standardWindow = QStringLiteral("AXStandardWindow");

} // namespace ax

// A window and the frame it should take: its outer top-left corner and its size, in the y-down space the
// position attribute uses. With a state, the window ends in that state at that frame (a maximized or
// full-screen one on the display the frame fills); without one, it is taken out of a maximized or
// full-screen state to stand at the frame and keeps the rest.
struct FrameRequest {
    Element window;
    Rect frame;
    std::optional<WindowState> state;
};

// The frame moved to the position or resized to the size a setAttribute call gives; nothing when the value
// is not of the attribute's type.
inline std::optional<Rect> frameWithAttribute(Rect frame, const QString& attribute, const ax::Value& value) {
    if (attribute == ax::position) {
        const auto* point = std::get_if<ax::Point>(&value.data);
        if (!point)
            return std::nullopt;
        frame.x = point->x;
        frame.y = point->y;
    } else {
        const auto* size = std::get_if<ax::Size>(&value.data);
        if (!size)
            return std::nullopt;
        frame.width = size->width;
        frame.height = size->height;
    }
    return frame;
}

// Whether the program may read and move windows. `unknown` is a check that failed or timed out (a busy
// server): it says nothing about access, so the last answer stands.
enum class Trust : quint8 { trusted, untrusted, unknown };

// How the program comes to have access on this desktop, for the texts that explain a missing one.
enum class AccessRoute : quint8 {
    windowManager,  // an X11 session with an EWMH window manager
    shellExtension, // the program's GNOME Shell extension, enabled
    kwinScript,     // the program's KWin script, loaded into KWin
};

// What the desktop says of the program's own GNOME Shell extension, for the texts that explain a
// missing access: GNOME Shell's extension states, as org.gnome.Shell.Extensions reports them.
struct ExtensionStatus {
    enum class State : quint8 {
        unknown,      // not asked, or no answer
        enabled,      // enabled and running (ENABLED, ACTIVE from 46 on)
        disabled,     // installed and turned off (DISABLED, INACTIVE from 46 on, or never started)
        outOfDate,    // made for another version of GNOME Shell: it is not run
        error,        // it failed to load or to start
        notInstalled, // GNOME Shell knows no extension of that name
    };
    State state = State::unknown;
    QString error;        // what GNOME Shell said, in error
    QString shellVersion; // of the running GNOME Shell, when it says
    friend bool operator==(const ExtensionStatus&, const ExtensionStatus&) = default;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether the program may read and move windows now (on X11: a live connection and an EWMH window
    // manager).
    virtual Trust isProcessTrusted() = 0;
    // Asks for access where the platform can prompt; the answer is not used.
    virtual void requestTrust() = 0;
    virtual AccessRoute accessRoute() const { return AccessRoute::windowManager; }
    // What the desktop says of the extension access goes through (AccessRoute::shellExtension); asks it.
    virtual ExtensionStatus extensionStatus() { return {}; }
    // A backend that follows the desk's events counts the changes a window scan could see: the count rises
    // with every window opened, closed, moved, resized, renamed or put in another state, the workspace in
    // view, the monitors and the window manager, and then Notifications::windowsMayHaveChanged follows.
    // Main thread. Nothing: the backend cannot tell, so every sample scans.
    virtual std::optional<quint64> windowsGeneration() { return std::nullopt; }

    // The timeout of every request that has no element timeout of its own.
    virtual void setGlobalMessagingTimeout(float seconds) = 0;
    // The timeout of the calling thread's requests on one element; 0 goes back to the global timeout.
    virtual void setMessagingTimeout(const Element& element, float seconds) = 0;

    virtual Element applicationElement(qint32 pid) = 0;
    virtual ax::Reply copyAttribute(const Element& element, const QString& attribute) = 0;
    virtual ax::Error setAttribute(const Element& element, const QString& attribute,
                                   const ax::Value& value) = 0;
    // Puts a window in a state without raising or focusing it.
    virtual ax::Error setWindowState(const Element& /*window*/, const WindowState& /*state*/) {
        return ax::Error::attributeUnsupported;
    }

    // Moves and sizes several windows and returns once the window manager has dealt with them, or the
    // wait for it ran out: one answer per request, in order. Position first so the size fits on the
    // target display, then the position again for a window manager that kept the old one because the
    // new size did not fit there. A platform that can ask for all the moves before waiting for any
    // does so.
    virtual QList<ax::Error> setFrames(const QList<FrameRequest>& requests) {
        QList<ax::Error> answers;
        answers.reserve(requests.size());
        for (const FrameRequest& r : requests) {
            const ax::Value point{ax::Point{r.frame.x, r.frame.y}};
            const ax::Value size{ax::Size{r.frame.width, r.frame.height}};
            const ax::Error errors[] = {setAttribute(r.window, ax::position, point),
                                        setAttribute(r.window, ax::size, size),
                                        setAttribute(r.window, ax::position, point)};
            // any step that went through may have moved it
            ax::Error answer = errors[0];
            for (ax::Error e : errors)
                if (e == ax::Error::success)
                    answer = e;
            // the read that follows tells whether the state took
            if (r.state)
                setWindowState(r.window, *r.state);
            answers.append(answer);
        }
        return answers;
    }
};

} // namespace quillamore
