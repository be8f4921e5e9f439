/*
 * Creates the settings window on the first open and shows that same window on later ones, until
 * the host is destroyed.
 */
#include "menu/SettingsWindowHost.h"

#include "controller/Controller.h"
#include "settings/SettingsView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace quillamore {

SettingsWindowHost::SettingsWindowHost(Controller& controller)
    : m_controller(controller) {}

namespace {

// The window around the settings' content, which has one size only.
QWidget* buildWindow(Controller& controller) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SettingsView(controller, window));
    window->setFixedSize(SettingsView::fixedWidth, SettingsView::fixedHeight);
    return window;
}

} // namespace

SettingsWindowHost::~SettingsWindowHost() {
    // The window has no parent widget to delete it, so the host must; deleting null is harmless if
    // it was never opened.
    delete m_window;
}

void SettingsWindowHost::open() {
    if (!m_window) {
        m_window = buildWindow(m_controller);
        m_window->setWindowTitle(QStringLiteral("Quillamore Settings"));
        // Closing must only hide the window, because m_window is used again on the next open.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Centred only on creation, within the area panels leave free; later opens do not move it.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    // show() alone would leave a minimized window minimized.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace quillamore
