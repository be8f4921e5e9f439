#include "desktop/FocusedWindow.h"

#include "platform/Workspace.h"

namespace quillamore {

namespace {

// The menu opens on the main thread; an application that does not answer may hold it this long.
constexpr float focusedWindowTimeout = 0.2f;

} // namespace

std::optional<FocusedWindow> FocusedWindow::capture(Accessibility& accessibility, Workspace& workspace) {
    if (accessibility.isProcessTrusted() != Trust::trusted)
        return std::nullopt;
    const std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    if (!frontmost)
        return std::nullopt;
    if (frontmost->activationPolicy != RunningApplication::regular)
        return std::nullopt;
    if (frontmost->processIdentifier == workspace.processIdentifier())
        return std::nullopt;

    const Element application = accessibility.applicationElement(frontmost->processIdentifier);
    // the short timeout is for this one read; scans of the application keep the global one
    accessibility.setMessagingTimeout(application, focusedWindowTimeout);
    const ax::Reply reply = accessibility.copyAttribute(application, ax::focusedWindow);
    accessibility.setMessagingTimeout(application, 0);
    if (!reply.ok())
        return std::nullopt;
    const Element* window = std::get_if<Element>(&reply.value);
    if (!window || !window->isValid())
        return std::nullopt;

    // an empty name would read "Moved  window to …"; it counts as none
    const QString name = frontmost->localizedName.value_or(QString());
    return FocusedWindow{*window, name.isEmpty() ? QStringLiteral("app") : name};
}

} // namespace quillamore
