#include "shell/SettingsWindowHost.h"

#include "controller/Controller.h"
#include "settings/SettingsView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace quillamore {

SettingsWindowHost::SettingsWindowHost(Controller& controller)
    : m_controller(controller) {}

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(SettingsWindowHost)
};

// The window around the settings' content, which decides its size. Its size hints give one size and its
// flags no maximize button, so window managers leave out the resize handles and the maximize button (or
// show it disabled, as openbox does).
QWidget* buildWindow(Controller& controller) {
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // the window follows the content's size hint, as large as the panes need
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* view = new SettingsView(controller, window);
    // as the menu's quit does, and the only way out where no tray holds the menu
    QObject::connect(view, &SettingsView::quitRequested, qApp, &QCoreApplication::quit);
    layout->addWidget(view);
    return window;
}

} // namespace

SettingsWindowHost::~SettingsWindowHost() {
    delete m_window;
}

void SettingsWindowHost::open() {
    if (!m_window) {
        m_window = buildWindow(m_controller);
        m_window->setWindowTitle(Text::tr("Quillamore Settings"));
        // the program's mark in the title bar and the task list, for its sheets and alerts too
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        // its size is known once the content is polished and laid out
        m_window->ensurePolished();
        m_window->layout()->activate();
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
