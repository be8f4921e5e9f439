#include "menu/SettingsWindowHost.h"

#include "controller/Controller.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillamore {

SettingsWindowHost::SettingsWindowHost(Controller& controller)
    : m_controller(controller) {}

namespace {

// The window around the settings' content.
QWidget* buildWindow(Controller&) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint);
    window->setFixedSize(640, 460);
    return window;
}

} // namespace

SettingsWindowHost::~SettingsWindowHost() {
    delete m_window;
}

void SettingsWindowHost::open() {
    if (!m_window) {
        m_window = buildWindow(m_controller);
        m_window->setWindowTitle(QStringLiteral("Quillamore Settings"));
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace quillamore
