#include "controller/Controller.h"
#include "model/ProfileStore.h"
#include "platform/dbus/DBusWatcher.h"
#include "platform/dbus/LogindSession.h"
#include "platform/dbus/SingleInstance.h"
#include "platform/Notifications.h"
#include "platform/SettingsDefaults.h"
#include "platform/SystemClock.h"
#include "platform/ThreadWorkerQueue.h"
#include "platform/x11/X11Platform.h"
#include "platform/xdg/AutostartLoginItem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quillamore {

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    // only async-signal-safe calls here; the event loop reads the byte
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop normally, so the controller saves the desk before the exit.
void quitOnSignals(QCoreApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte = 0;
        while (::read(signalPipe[1], &byte, 1) > 0) {
        }
        application.quit();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Builds the platform services and the controller, and runs the event loop until the program quits.
int runQuillamore(QCoreApplication& application) {
    SingleInstance instance;
    if (!instance.claim()) {
        SingleInstance::activateRunning();
        return 0;
    }
    quitOnSignals(application);

    // Declared before the controller and the worker queue, so they outlive both: the worker lets its
    // running job finish when it goes, and that job may still be reading windows.
    Notifications notifications;
    X11Platform x11(notifications);
    LogindSession session;
    DBusWatcher watcher(notifications);
    AutostartLoginItem loginItem;
    SettingsDefaults defaults;
    SystemClock clock;
    ThreadWorkerQueue worker;

    Services services;
    services.screens = &x11.screens();
    services.session = &session;
    services.accessibility = &x11.accessibility();
    services.workspace = &x11.workspace();
    services.notifications = &notifications;
    services.loginItem = &loginItem;
    services.defaults = &defaults;
    services.clock = &clock;
    services.worker = &worker;

    Controller controller(services, ProfileStore::standard());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller, &Controller::stop);
    controller.start();
    return QCoreApplication::exec();
}

} // namespace

} // namespace quillamore

int main(int argc, char* argv[]) {
    // without any display server the program still runs, with no windows to read
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillamore"));
    QApplication::setApplicationName(QStringLiteral("Quillamore"));
    QApplication::setQuitOnLastWindowClosed(false);

    return quillamore::runQuillamore(application);
}
