#pragma once

#include "platform/Accessibility.h"

#include <optional>

namespace quillamore {

class Workspace;

// The window that had the focus when the menu opened.
struct FocusedWindow {
    Element element;
    QString appName; // "app" when the application has no name

    // Main thread; the focused-window read gives up after 0.2 seconds.
    static std::optional<FocusedWindow> capture(Accessibility& accessibility, Workspace& workspace);

    friend bool operator==(const FocusedWindow&, const FocusedWindow&) = default;
};

} // namespace quillamore
