#include "controller/ControllerPrivate.h"
#include "desktop/WindowAccess.h"
#include "model/ShownDisplay.h"

namespace quillamore {

void Controller::setAutomatic(bool on) {
    Batch batch(*this);
    publish(m_automatic, on);
    m_services.defaults->setValue(QStringLiteral("automatic"), on);
    invalidate();
    // a clean start when it is turned on again: no old wait, no old samples
    publish(m_waiting, false);
    m_recovery = {};
    m_samples = {};
    m_lastSample = Date::distantPast();
    publish(m_message,
            on ? tr("Automatic capture and restore resumed.") : tr("Automatic capture and restore paused."));
}

void Controller::setLogin(bool on) {
    Batch batch(*this);
    LoginItem* item = m_services.loginItem;
    if (!item)
        return;
    if (const auto failure = on ? item->registerItem() : item->unregisterItem())
        publish(m_message, tr("Login item: %1").arg(*failure));
    publish(m_loginStatus, item->status());
}

void Controller::captureMenuFocus() {
    Batch batch(*this);
    if (m_trusted && !m_suspended)
        publish(m_focusedWindow, FocusedWindow::capture(*m_services.accessibility, *m_services.workspace));
    else
        publish(m_focusedWindow, std::nullopt);
}

void Controller::clearMenuFocus() {
    Batch batch(*this);
    publish(m_focusedWindow, std::nullopt);
}

void Controller::moveFocusedWindow(const QString& displayId) {
    Batch batch(*this);
    if (!m_focusedWindow)
        return;
    const auto target = std::find_if(m_displays.cbegin(), m_displays.cend(),
                                     [&](const Display& display) { return display.id == displayId; });
    if (target == m_displays.cend())
        return;
    // by its number too, so the message tells identical monitors apart as the menu's buttons do
    const QString name =
        titleOf(shownDisplays(m_displays, [this](const Display& display) { return displayName(display); }),
                displayId);
    performPlacement(
        std::nullopt, [focused = *m_focusedWindow, display = *target,
                       name](WindowAccess& access, const QList<Display>& displays, const WorkToken& token) {
            return access.place(focused, display, name, displays, [&token] { return token.stopped(); });
        });
}

void Controller::setSettingsPane(Pane pane) {
    Batch batch(*this);
    publish(m_settingsPane, pane);
}

void Controller::requestAccess() {
    // On X11 there is no permission to grant: access needs an EWMH window manager. Under GNOME the
    // platform asks the Shell to enable the program's extension. The views explain what is still missing.
    m_services.accessibility->requestTrust();
    // a server too busy to answer has not said that access is impossible
    if (m_services.accessibility->isProcessTrusted() == Trust::untrusted)
        emit accessHelpNeeded();
}

} // namespace quillamore
