#pragma once

#include <optional>

namespace quillamore {

// How a window stands besides its frame. A window read before states were kept, or from a desk that has
// no workspaces, has no workspace: it is left on whichever one it is.
struct WindowState {
    bool maximizedVertically = false;
    bool maximizedHorizontally = false;
    bool fullScreen = false;
    bool minimized = false;                      // hidden by the user; its frame is where it shows again
    bool sticky = false;                         // on every workspace
    std::optional<int> workspace = std::nullopt; // from 0; none when sticky or unknown

    bool maximized() const { return maximizedVertically || maximizedHorizontally; }
    // Nothing but a frame: not maximized, full-screen, minimized or sticky. The workspace does not count.
    bool isNormal() const { return !maximized() && !fullScreen && !minimized && !sticky; }

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

} // namespace quillamore
