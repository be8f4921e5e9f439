#include "cards/DisplayIdentifiers.h"
#include "controller/Commands.h"
#include "controller/Controller.h"
#include "controller/Logging.h"
#include "controller/RemoteCommands.h"
#include "kit/Icons.h"
#include "model/ProfileStore.h"
#include "model/Translations.h"
#include "notice/RestoreNoticeDialog.h"
#include "platform/dbus/DBusWatcher.h"
#include "platform/dbus/LogindSession.h"
#include "platform/dbus/RemoteClient.h"
#include "platform/dbus/SessionBusProbe.h"
#include "platform/dbus/SingleInstance.h"
#include "platform/gnome/GnomePlatform.h"
#include "platform/kwin/KwinPlatform.h"
#include "platform/Notifications.h"
#include "platform/SessionKind.h"
#include "platform/SettingsDefaults.h"
#include "platform/SystemClock.h"
#include "platform/ThreadWorkerQueue.h"
#include "platform/x11/Compositing.h"
#include "platform/x11/X11Platform.h"
#include "platform/xdg/AutostartLoginItem.h"
#include "shell/AppShell.h"
#include "shell/SettingsWindowHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quillamore {

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    const char byte = 1;
    // only async-signal-safe calls here; the event loop reads the byte
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (the terminal or session went away) end the event loop normally, so the
// controller saves the desk before the exit.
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
    sigaction(SIGHUP, &action, nullptr);
}

// The controller whose windows an exit outside the event loop still saves.
Controller* unplannedExitController = nullptr;

void saveBeforeUnplannedExit() {
    if (Controller* controller = std::exchange(unplannedExitController, nullptr)) {
        // the views must not redraw now: the process is ending and much of what they use is gone
        const QSignalBlocker quiet(controller);
        controller->saveCheckpoint();
    }
}

// When the X connection breaks, Qt calls exit(1) from inside the event loop: the loop never returns and
// stop() never runs, but exit() still calls the atexit hooks. The samples need no X request to save.
class UnplannedExitGuard {
public:
    explicit UnplannedExitGuard(Controller& controller) {
        static const bool registered = std::atexit(saveBeforeUnplannedExit) == 0;
        if (registered)
            unplannedExitController = &controller;
    }
    // the normal way out has saved through stop(); the hook must never reach a controller that is gone
    ~UnplannedExitGuard() { unplannedExitController = nullptr; }
    UnplannedExitGuard(const UnplannedExitGuard&) = delete;
    UnplannedExitGuard& operator=(const UnplannedExitGuard&) = delete;
};

// Why there is no X display to work on, or nothing when there is one.
std::optional<QString> missingDisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QCoreApplication::translate("quillamore", "no X display is set (DISPLAY is empty)");
    if (!X11Platform::canConnect(display))
        return QCoreApplication::translate("quillamore", "the X display %1 cannot be reached")
            .arg(QString::fromLocal8Bit(display));
    return std::nullopt;
}

// Why the program cannot work in the session it was started in, or nothing when it can. Under Wayland
// XWayland shows only the X11 clients: acting through it would leave every Wayland window alone and
// still report success, so only GNOME Shell and KWin, through the program's extension and script, serve
// one.
std::optional<QString> unservedSession(Backend backend) {
    switch (backend) {
    case Backend::x11:
    case Backend::gnome:
    case Backend::kwin:
        return std::nullopt;
    case Backend::unsupportedWayland:
        return QCoreApplication::translate(
            "quillamore", "Quillamore works in an X11 session with an EWMH window manager, in GNOME on "
                          "Wayland and in KDE Plasma on Wayland, but this is another Wayland desktop, where "
                          "it cannot move other applications' windows.\n");
    }
    return std::nullopt;
}

// The sentence for a session whose X display (the program's own windows are X11 ones, through XWayland
// under GNOME) is missing.
QString displaySentence(Backend backend, const QString& missing) {
    if (backend == Backend::gnome)
        return QCoreApplication::translate("quillamore",
                                           "Quillamore shows its own windows through XWayland in GNOME on "
                                           "Wayland, but %1; XWayland must be enabled in the session.\n")
            .arg(missing);
    if (backend == Backend::kwin)
        return QCoreApplication::translate("quillamore",
                                           "Quillamore shows its own windows through XWayland in KDE Plasma "
                                           "on Wayland, but %1; XWayland must be enabled in the session.\n")
            .arg(missing);
    return QCoreApplication::translate("quillamore",
                                       "Quillamore needs an X11 session with an EWMH window manager, but "
                                       "%1; under Wayland it cannot move other applications' windows.\n")
        .arg(missing);
}

// The services of the session's desktop: one backend's, the other never built.
class DesktopServices {
public:
    DesktopServices(Backend backend, Notifications& notifications) {
        if (backend == Backend::gnome) {
            GnomePlatform& gnome = m_gnome.emplace(notifications);
            screens = &gnome.screens();
            accessibility = &gnome.accessibility();
            workspace = &gnome.workspace();
            // mutter always composites
            compositorRunning = [] { return true; };
            return;
        }
        if (backend == Backend::kwin) {
            KwinPlatform& kwin = m_kwin.emplace(
                notifications, KwinPlatform::installedScript(QCoreApplication::applicationDirPath()));
            screens = &kwin.screens();
            accessibility = &kwin.accessibility();
            workspace = &kwin.workspace();
            // KWin on Wayland always composites
            compositorRunning = [] { return true; };
            return;
        }
        X11Platform& x11 = m_x11.emplace(notifications);
        screens = &x11.screens();
        accessibility = &x11.accessibility();
        workspace = &x11.workspace();
        compositorRunning = [&x11] { return quillamore::compositorRunning(x11.pool().connection()); };
    }

    Screens* screens = nullptr;
    Accessibility* accessibility = nullptr;
    Workspace* workspace = nullptr;
    std::function<bool()> compositorRunning;

private:
    std::optional<X11Platform> m_x11;
    std::optional<GnomePlatform> m_gnome;
    std::optional<KwinPlatform> m_kwin;
};

// Builds the platform services and the controller, and runs the event loop until the program quits.
int runQuillamore(QCoreApplication& application, Backend backend) {
    SingleInstance instance;
    if (!instance.claim()) {
        SingleInstance::activateRunning();
        return 0;
    }
    quitOnSignals(application);

    // Declared before the controller and the worker queue, so they outlive both: the worker lets its
    // running job finish when it goes, and that job may still be reading windows.
    Notifications notifications;
    DesktopServices desktop(backend, notifications);
    LogindSession session;
    DBusWatcher watcher(notifications);
    AutostartLoginItem loginItem;
    SettingsDefaults defaults;
    SystemClock clock;
    ThreadWorkerQueue worker;

    Services services;
    services.screens = desktop.screens;
    services.session = &session;
    services.accessibility = desktop.accessibility;
    services.workspace = desktop.workspace;
    services.notifications = &notifications;
    services.loginItem = &loginItem;
    services.defaults = &defaults;
    services.clock = &clock;
    services.worker = &worker;

    // Declared before the controller, which shows its restore notices and display cards through them, so
    // they outlive it.
    RestoreNoticeDialog notice;
    DisplayIdentifiers identifiers;
    Controller controller(services, ProfileStore::standard());
    // the X11 watcher, the Shell extension's and mutter's signals, the KWin script's reports and logind's
    // tell every change the tick would otherwise look for
    controller.setAnnouncedChanges(true);
    QObject::connect(&session, &LogindSession::changed, &notifications, &Notifications::accessMayHaveChanged);
    controller.setNoticePresenter(&notice);
    controller.setOverlays(&identifiers);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller, &Controller::stop);
    const UnplannedExitGuard exitGuard(controller);

    // After the controller, so they go before it.
    // the bus's commands; after the controller, so they go before it
    RemoteCommands remote(controller);
    instance.setRemote(&remote);
    QObject::connect(&controller, &Controller::changed, &instance, &SingleInstance::publishChanges);

    SettingsWindowHost settings(controller);
    AppShell::Options shellOptions;
    shellOptions.compositorRunning = desktop.compositorRunning;
    AppShell shell(controller, *desktop.screens, defaults, settings, shellOptions);
    // a second launch asks for the settings window
    QObject::connect(&instance, &SingleInstance::activated, &shell, &AppShell::openSettings);

    QObject::connect(&remote, &RemoteCommands::settingsRequested, &shell, &AppShell::openSettings);

    controller.start();
    shell.launch();
    instance.publishChanges();
    const int code = QCoreApplication::exec();
    instance.setRemote(nullptr);
    return code;
}

void print(FILE* stream, const QString& text) {
    QByteArray bytes = text.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    std::fputs(bytes.constData(), stream);
}

// Exit status of a command: 0 done, 1 refused, 2 no running program.
int finish(const RemoteClient::Answer& answer, const QString& printed) {
    switch (answer.kind) {
    case RemoteClient::Answer::Kind::done:
        print(stdout, printed);
        return 0;
    case RemoteClient::Answer::Kind::refused:
        print(stderr, answer.text);
        return 1;
    case RemoteClient::Answer::Kind::notRunning:
        print(stderr, answer.text);
        return 2;
    }
    return 1;
}

// Asks the running program; needs no X display, only the session bus.
int runCommand(int argc, char* argv[], const commands::CommandLine& line) {
    QCoreApplication application(argc, argv);
    translations::install();
    using Kind = commands::CommandLine::Kind;
    if (line.kind == Kind::status) {
        const RemoteClient::Answer answer = RemoteClient::properties();
        const QVariantMap& values = answer.properties;
        return finish(answer, commands::statusText(values.value(QStringLiteral("SetupName")).toString(),
                                                   values.value(QStringLiteral("Status")).toString(),
                                                   values.value(QStringLiteral("Automatic")).toBool()));
    }
    if (line.kind == Kind::list) {
        const RemoteClient::Answer answer = RemoteClient::setups();
        if (line.json || answer.kind != RemoteClient::Answer::Kind::done)
            return finish(answer, answer.text);
        const std::optional<QString> table = commands::setupsTable(answer.text.toUtf8());
        if (!table)
            return finish({RemoteClient::Answer::Kind::refused,
                           QCoreApplication::translate("quillamore",
                                                       "Quillamore gave a list this command cannot read."),
                           {}},
                          {});
        return finish(answer, *table);
    }
    const RemoteClient::Answer answer = RemoteClient::run(line.request);
    return finish(answer, answer.text);
}

} // namespace

} // namespace quillamore

int main(int argc, char* argv[]) {
    using Kind = quillamore::commands::CommandLine::Kind;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const quillamore::commands::CommandLine line = quillamore::commands::parse(arguments);
    switch (line.kind) {
    case Kind::help:
    case Kind::version:
        quillamore::print(stdout, line.text);
        return 0;
    case Kind::usage:
        quillamore::print(stderr, line.text);
        return 1;
    case Kind::call:
    case Kind::status:
    case Kind::list: {
        const int code = quillamore::runCommand(argc, argv, line);
        // Qt's bus thread can still be handing over a late message while the type registry is torn
        // down at exit, and then warns on stderr, which scripts read; a command has nothing to clean up.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    case Kind::start:
        break;
    }
    if (line.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("quillamore.*.debug=true"));

    // The session decides how other applications' windows are read and moved; the program's own windows
    // are X11 ones, whatever Qt would choose. The checks come before anything claims the single
    // instance, so a refused start keeps no later start in the real session out.
    qputenv("QT_QPA_PLATFORM", "xcb");
    const quillamore::Backend backend =
        quillamore::chooseBackend(quillamore::SessionMarkers::fromEnvironment(), [](const QString& name) {
            return quillamore::sessionBusNameHasOwner(name);
        });
    qCDebug(quillamore::logSession).noquote() << "desktop backend:" << quillamore::backendName(backend);
    if (const auto unserved = quillamore::unservedSession(backend)) {
        std::fputs(unserved->toLocal8Bit().constData(), stderr);
        return 1;
    }
    if (const auto missing = quillamore::missingDisplay()) {
        std::fputs(quillamore::displaySentence(backend, *missing).toLocal8Bit().constData(), stderr);
        return 1;
    }

    QApplication application(argc, argv);
    quillamore::translations::install();
    QApplication::setOrganizationName(QStringLiteral("Quillamore"));
    QApplication::setApplicationName(QStringLiteral("Quillamore"));
    // Task bars and window managers find the program's name and icon through its desktop file; the
    // windows carry the installed icon, or the program's mark when it runs from its build folder.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillamore.Quillamore"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("org.quillamore.Quillamore"), quillamore::icons::trayIcon()));
    QApplication::setQuitOnLastWindowClosed(false);

    return quillamore::runQuillamore(application, backend);
}
