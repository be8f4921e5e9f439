/*
 * Runs a headless GNOME Shell with two virtual monitors out of a private folder, so that tests can
 * drive it over D-Bus and open client windows on it. start() goes through a fixed order: the
 * folder, the extension and settings files, the shell process, closing the overview, learning the
 * monitor modes, and last the monitor layout. The files have to be there before the shell reads
 * them, and applyMonitors() can only place connectors that learnModes() has stored. m_shell
 * decides whether environment() hands out the display variables, so the shell is spawned without
 * them and later clients with them.
 */
#include "GnomeDesk.h"

#include "support/DeskProcesses.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#ifndef QUILLAMORE_SOURCE_DIR
// The fallback is relative, so scripts/in-root is then looked for under the working directory of
// the test program.
#define QUILLAMORE_SOURCE_DIR "."
#endif
#ifndef QUILLAMORE_EXTENSION_FORMS
#define QUILLAMORE_EXTENSION_FORMS "gnome-shell"
#endif

namespace {

// One monitor of a logical monitor in ApplyMonitorsConfig: (connector, mode id, properties).
struct MonitorAssignment {
    QString connector;
    QString mode;
    QVariantMap properties;
};

// (x, y, scale, transform, primary, monitors)
struct LogicalMonitor {
    qint32 x = 0;
    qint32 y = 0;
    // 1.0 is also where the search for the nearest listed scale begins in applyMonitors(), and
    // what remains if no listed scale is nearer.
    double scale = 1.0;
    quint32 transform = 0;
    bool primary = false;
    QList<MonitorAssignment> monitors;
};

} // namespace

// Q_DECLARE_METATYPE specializes a Qt template and has to stand at global scope, after the full
// definition of the type. That is why the unnamed namespace is closed here and opened again below.
Q_DECLARE_METATYPE(MonitorAssignment)
Q_DECLARE_METATYPE(LogicalMonitor)

namespace {

// The order of the fields is the wire format: with the structure around them they make the D-Bus
// type (ssa{sv}). Another order or a missing beginStructure() would give a signature that mutter
// does not accept.
QDBusArgument& operator<<(QDBusArgument& argument, const MonitorAssignment& value) {
    argument.beginStructure();
    argument << value.connector << value.mode << value.properties;
    argument.endStructure();
    return argument;
}

// The types are only sent here, but qDBusRegisterMetaType() needs a reading operator as well as a
// writing one.
const QDBusArgument& operator>>(const QDBusArgument& argument, MonitorAssignment& value) {
    argument.beginStructure();
    argument >> value.connector >> value.mode >> value.properties;
    argument.endStructure();
    return argument;
}

// Makes (iiduba(ssa{sv})): two ints, a double, an unsigned int, a bool and the array of
// assignments. The member types matter as much as their order, since a quint32 goes out as u and a
// qint32 as i.
QDBusArgument& operator<<(QDBusArgument& argument, const LogicalMonitor& value) {
    argument.beginStructure();
    argument << value.x << value.y << value.scale << value.transform << value.primary << value.monitors;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, LogicalMonitor& value) {
    argument.beginStructure();
    argument >> value.x >> value.y >> value.scale >> value.transform >> value.primary >> value.monitors;
    argument.endStructure();
    return argument;
}

const QString displayConfigService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString displayConfigPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");

using quillamore::processes::writeFile;

// fork + exec with exactly this environment.
pid_t spawnProcess(const QStringList& command, const QStringList& environment, const QString& logPath) {
    return quillamore::processes::spawnProcess(command, logPath, quillamore::processes::Pipe::none,
                                               environment)
        .pid;
}

// WNOHANG makes this a poll: waitpid() gives 0 while the child still runs, and its pid in the one
// call that also reaps it.
bool exited(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == pid;
}

// A failed or timed-out read gives an invalid QVariant. Its toBool() is false, so a caller that
// has to tell "off" from "no answer" must check isValid() too.
QVariant property(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its result in a D-Bus variant, so the value has to be taken out of the
    // QDBusVariant first.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

} // namespace

namespace quillamore::gnome {

GnomeDesk::GnomeDesk() {
    // QtDBus can marshal a custom type only once it is registered, and each list type counts as
    // one of its own. Without these calls the QVariant holding the logical monitors could not be
    // sent in applyMonitors().
    qDBusRegisterMetaType<MonitorAssignment>();
    qDBusRegisterMetaType<QList<MonitorAssignment>>();
    qDBusRegisterMetaType<LogicalMonitor>();
    qDBusRegisterMetaType<QList<LogicalMonitor>>();
}

GnomeDesk::~GnomeDesk() {
    stop();
}

// Empty when the variable is unset, which the other methods take to mean the programs installed on
// the machine itself.
QString GnomeDesk::root() {
    return qEnvironmentVariable("QUILLAMORE_GNOME_ROOT");
}

bool GnomeDesk::available() {
    // dbus-daemon is looked up on the PATH of the test program even when a root is named; the
    // shell and Xwayland come from the root in that case.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return false;
    const QString name = root();
    if (!name.isEmpty()) {
        const QDir dir(rootsFolder() + u'/' + name);
        return dir.exists(QStringLiteral(".quillamore-root")) &&
               dir.exists(QStringLiteral("usr/bin/gnome-shell")) &&
               dir.exists(QStringLiteral("usr/bin/Xwayland"));
    }
    for (const char* program : {"gnome-shell", "Xwayland"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return false;
    }
    return true;
}

int GnomeDesk::shellVersion() {
    // The static runs the program once per test process, and a failure is kept as well: if the
    // shell cannot be started, or has not finished after 20 s, the version stays 0 for the rest of
    // the run.
    static const int version = [] {
        QProcess process;
        QStringList command{QStringLiteral("gnome-shell"), QStringLiteral("--version")};
        if (!root().isEmpty())
            command = QStringList{QStringLiteral(QUILLAMORE_SOURCE_DIR "/scripts/in-root"), root(),
                                  QStringLiteral("--")} +
                      command;
        // start() takes the list by reference, so it sees it after takeFirst() has removed the
        // program, whichever argument is evaluated first. With a root the program is
        // scripts/in-root and gnome-shell is one of its arguments.
        process.start(command.takeFirst(), command);
        if (!process.waitForFinished(20000))
            return 0;
        // "GNOME Shell 48.7"
        static const QRegularExpression number(QStringLiteral("(\\d+)\\."));
        // The first digits followed by a dot are taken, so "GNOME Shell 48.7" gives 48. Output
        // without such digits gives 0.
        const auto match = number.match(QString::fromLatin1(process.readAllStandardOutput()));
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }();
    return version;
}

QString GnomeDesk::extensionForm(const QString& forms, int version) {
    const QString wanted = QString::number(version);
    // Folders are tried in name order and the first that lists the version wins, so when two forms
    // list the same version the name decides.
    for (const QString& form : QDir(forms).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = forms + u'/' + form + u'/' + extensionUuid;
        QFile metadata(folder + QStringLiteral("/metadata.json"));
        if (!metadata.open(QIODevice::ReadOnly))
            continue;
        // Broken JSON or a missing key ends up as an empty array, so such a form is passed over
        // without an error.
        const QJsonArray versions = QJsonDocument::fromJson(metadata.readAll())
                                        .object()
                                        .value(QStringLiteral("shell-version"))
                                        .toArray();
        // The comparison is between strings: version 48 matches an entry "48", but neither "48.1"
        // nor the bare number 48.
        if (versions.contains(wanted))
            return folder;
    }
    return {};
}

QString GnomeDesk::builtForms() {
    return QStringLiteral(QUILLAMORE_EXTENSION_FORMS);
}

// With a root, the command becomes the tail of a call to scripts/in-root, after the "--"; m_dir is
// passed with --bind because the home, the logs and the sockets lie in it. Without a root the
// command is returned unchanged.
QStringList GnomeDesk::inRoot(const QStringList& command) const {
    if (root().isEmpty())
        return command;
    return QStringList{QStringLiteral(QUILLAMORE_SOURCE_DIR "/scripts/in-root"), root(),
                       QStringLiteral("--bind"), m_dir, QStringLiteral("--")} +
           command;
}

// This is a full path, which libwayland accepts in WAYLAND_DISPLAY, so a client finds the socket
// without consulting XDG_RUNTIME_DIR.
QString GnomeDesk::waylandDisplay() const {
    return m_runtime + QStringLiteral("/wayland-0");
}

bool GnomeDesk::start(const Options& options) {
    // A desk that is already running is kept as it is, and the options of this call have no effect
    // on it.
    if (isRunning())
        return true;
    QElapsedTimer timer;
    timer.start();
    if (!openFolder(QStringLiteral("gnome")))
        return false;
    if (!installExtension(options) || !startShell(options.awaitExtension))
        return false;
    // The time covers opening the folder, installing the extension and waiting for the shell, but
    // not closing the overview or setting the monitors.
    m_startMs = timer.elapsed();
    // the layout is seen to be in through the extension: without it the monitors stay as mutter put them
    if (!closeOverview() || !learnModes() || (options.awaitExtension && !resetMonitors()))
        return false;
    // Comes last, so a start that fails in a step above does not export a session.
    exportSession(waylandDisplay(), "GNOME");
    return true;
}

void GnomeDesk::stop() {
    // a process that has not ended 3 s after SIGTERM is killed
    closeFolder("QUILLAMORE_KEEP_GNOME_DESK", 3000);
    // With m_shell at 0, environment() leaves the display variables out again, as the next shell
    // needs.
    m_shell = 0;
    m_modes.clear();
}

// The extension comes from the options if they name a folder, else from the environment variable,
// else from the built form that fits the shell's version. Only the last case runs the shell for
// its version.
bool GnomeDesk::installExtension(const Options& options) {
    const QString target = m_home + QStringLiteral("/.local/share/gnome-shell/extensions/") + extensionUuid;
    QDir().mkpath(target);
    QStringList sources;
    // QUILLAMORE_GNOME_EXTENSION runs the tests against an installed extension
    QString folderName = options.extensionFolder.isEmpty()
                             ? qEnvironmentVariable("QUILLAMORE_GNOME_EXTENSION")
                             : options.extensionFolder;
    if (folderName.isEmpty()) {
        folderName = extensionForm(builtForms(), shellVersion());
        if (folderName.isEmpty()) {
            m_error = QStringLiteral("no form of the extension in %1 lists GNOME Shell %2")
                          .arg(builtForms())
                          .arg(shellVersion());
            return false;
        }
    }
    const QDir folder(folderName);
    // Only the files directly in the folder are taken; subfolders are not copied.
    for (const QString& name : folder.entryList(QDir::Files))
        sources << folder.filePath(name);
    for (const QString& source : sources) {
        // QFile::copy() does not overwrite, so a file of the same name already in the target makes
        // the installation fail.
        if (!QFile::copy(source, target + u'/' + QFileInfo(source).fileName())) {
            m_error = QStringLiteral("could not install %1").arg(source);
            return false;
        }
    }
    // the keyfile settings backend: the shell reads the extensions to enable from here before it starts
    const QString settings = m_home + QStringLiteral("/.config/glib-2.0/settings");
    QDir().mkpath(settings);
    // no welcome tour; no window made maximized for opening nearly as large as its monitor, so windows
    // open as their clients ask
    QByteArray keyfile = "[org/gnome/mutter]\n"
                         "auto-maximize=false\n"
                         "[org/gnome/shell]\n"
                         "welcome-dialog-last-shown-version='999'\n";
    // The line is appended at the end and so falls under [org/gnome/shell], the last group in the
    // text. A group added after it would take the key over.
    if (options.enableExtension)
        keyfile += "enabled-extensions=['" + extensionUuid.toLatin1() + "']\n";
    // The key has to go under the mutter group, which is not the last one, so it is put in right
    // behind that group's header instead of being appended.
    if (options.fractionalScaling)
        keyfile.replace("[org/gnome/mutter]\n",
                        "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n");
    // with the Extensions app there, the shell (48) asks extensions.gnome.org for updates at its start;
    // hidden, it does not
    const QString applications = m_home + QStringLiteral("/.local/share/applications");
    QDir().mkpath(applications);
    return writeFile(settings + QStringLiteral("/keyfile"), keyfile) &&
           writeFile(applications + QStringLiteral("/org.gnome.Extensions.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Extensions\nNoDisplay=true\nHidden=true\n");
}

// Starts from the environment of the test program, takes out the variables that point to the
// user's own session, home and displays, and adds those of this desk. Without that, the shell and
// its clients could reach the real desktop.
QStringList GnomeDesk::environment() const {
    static const QStringList replaced{
        QStringLiteral("HOME"),
        QStringLiteral("XDG_RUNTIME_DIR"),
        QStringLiteral("XDG_CONFIG_HOME"),
        QStringLiteral("XDG_DATA_HOME"),
        QStringLiteral("XDG_CACHE_HOME"),
        QStringLiteral("XDG_STATE_HOME"),
        QStringLiteral("DISPLAY"),
        QStringLiteral("WAYLAND_DISPLAY"),
        QStringLiteral("XAUTHORITY"),
        QStringLiteral("GDK_BACKEND"),
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
        QStringLiteral("QT_QPA_PLATFORM"),
        QStringLiteral("GSETTINGS_BACKEND"),
        QStringLiteral("QUILLAMORE_ROOTS"),
    };
    QStringList env;
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        // Only the text before the first '=' is compared, so "HOME=/a=b" is dropped as HOME while
        // a longer name such as HOMEPAGE stays.
        if (!replaced.contains(entry.section(u'=', 0, 0)))
            env << entry;
    }
    // The keyfile backend makes GSettings read the file that installExtension() wrote, instead of
    // dconf.
    env << homeEnvironment() << QStringLiteral("GSETTINGS_BACKEND=keyfile");
    if (!root().isEmpty())
        env << QStringLiteral("QUILLAMORE_ROOTS=") + rootsFolder();
    // While startShell() builds the arguments for the shell, m_shell is not yet assigned, so the
    // shell is not told of a display that it has yet to create.
    if (m_shell > 0)
        env << displayEnvironment(waylandDisplay());
    return env;
}

// Xwayland refuses to start unless the X sockets' folder is world-writable and sticky, as
// systemd-tmpfiles makes it on a desktop; a container without it may have left it 0755 or not made it.
bool GnomeDesk::prepareSocketFolder() {
    const char* folder = "/tmp/.X11-unix";
    struct stat info{};
    // EEXIST is no failure: another process may have made the folder between the stat() and the
    // mkdir().
    if (::stat(folder, &info) != 0 && ::mkdir(folder, 01777) != 0 && errno != EEXIST) {
        m_error = QStringLiteral("/tmp/.X11-unix is missing and cannot be made");
        return false;
    }
    // The folder is looked at again because mkdir() applies the umask: with 022, the 01777 asked
    // for becomes 01755, fails this test and is put right by the chmod() below.
    if (::stat(folder, &info) == 0 && (info.st_mode & 01777) == 01777)
        return true;
    // Only the owner or the superuser may change the mode, so chmod() is tried for these two
    // alone.
    if ((info.st_uid == ::getuid() || ::getuid() == 0) && ::chmod(folder, 01777) == 0)
        return true;
    m_error = QStringLiteral("Xwayland needs /tmp/.X11-unix to be mode 1777, and it is not ours to change");
    return false;
}

bool GnomeDesk::startShell(bool awaitExtension) {
    // a root has its own /tmp, made with the folder as it should be
    if (root().isEmpty() && !prepareSocketFolder())
        return false;
    // The two virtual monitors belong together with other code: learnModes() demands exactly two,
    // and resetMonitors() puts the second at x 1440, the width of the first.
    m_shell = spawnProcess(
        inRoot({QStringLiteral("gnome-shell"), QStringLiteral("--headless"), QStringLiteral("--wayland"),
                QStringLiteral("--virtual-monitor"), QStringLiteral("1440x900"),
                QStringLiteral("--virtual-monitor"), QStringLiteral("1920x1080")}),
        environment(), m_dir + QStringLiteral("/gnome-shell.log"));
    if (m_shell <= 0) {
        m_error = QStringLiteral("gnome-shell did not start");
        return false;
    }
    m_processes.push_back(m_shell);
    const QDBusConnection connection = bus();
    const QString name = QStringLiteral("org.quillamore.Shell");
    // the extension answering, or for one the shell does not run, the shell having judged it
    QDBusMessage info = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    info << extensionUuid;
    const bool answered = waitUntil(
        [&] {
            if (exited(m_shell))
                return true;
            // For an extension that is not awaited on the bus, a reply alone is not enough: until
            // the shell has loaded the extension's metadata the map has no "state", and the
            // polling goes on.
            if (!awaitExtension) {
                const QDBusMessage reply = connection.call(info, QDBus::Block, 1000);
                return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       qdbus_cast<QVariantMap>(reply.arguments().constFirst())
                           .contains(QStringLiteral("state"));
            }
            const QDBusMessage reply =
                connection.call(QDBusMessage::createMethodCall(name, QStringLiteral("/org/quillamore/Shell"),
                                                               QStringLiteral("org.quillamore.Shell1"),
                                                               QStringLiteral("GetVersion")),
                                QDBus::Block, 1000);
            return reply.type() == QDBusMessage::ReplyMessage;
        },
        30000);
    if (!answered || exited(m_shell)) {
        m_shell = 0;
        m_error = QStringLiteral("the shell's extension did not answer; the shell said:\n") +
                  QString::fromLocal8Bit(shellLog().right(4000));
        return false;
    }
    // Xwayland's display, which the shell names as it sets it up
    static const QRegularExpression display(QStringLiteral("Using public X11 display (:\\d+)"));
    // If the log has no such line, the start still succeeds and the X11 display is left unset by
    // this step. From "Using public X11 display :1" the captured part is ":1".
    const auto match = display.match(QString::fromLocal8Bit(shellLog()));
    if (match.hasMatch()) {
        m_x11Display = match.captured(1).toLatin1();
        // The file's name begins with a dot and ends in a random part, hence QDir::Hidden and the
        // wildcard.
        const QStringList auth =
            QDir(m_runtime).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
        if (!auth.isEmpty())
            m_xauthority = m_runtime + u'/' + auth.constFirst();
    }
    return true;
}

bool GnomeDesk::closeOverview() {
    // the shell opens the overview as its start animation; windows opened under it get no focus
    const QDBusConnection connection = bus();
    const QString shell = QStringLiteral("org.gnome.Shell");
    const QString path = QStringLiteral("/org/gnome/Shell");
    const auto active = [&] {
        return property(connection, shell, path, shell, QStringLiteral("OverviewActive"));
    };
    // Waits for the overview to appear before closing it, since a close sent too early could be
    // overtaken by the start animation. The result is ignored: if it has not shown up after 3 s,
    // the call below is made all the same.
    waitUntil([&] { return active().toBool(); }, 3000);
    QDBusMessage set = QDBusMessage::createMethodCall(
        shell, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << shell << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
    connection.call(set, QDBus::Block, 2000);
    if (!waitUntil(
            [&] {
                const QVariant v = active();
                // A failed read must not pass for a closed overview, and an invalid QVariant would
                // also give false.
                return v.isValid() && !v.toBool();
            },
            5000)) {
        m_error = QStringLiteral("the shell's overview did not close");
        return false;
    }
    return true;
}

// The connectors and their current modes, from GetCurrentState's monitors:
// a((ssss) a(siiddada{sv}) a{sv}), the modes' properties with "is-current".
bool GnomeDesk::learnModes() {
    const QDBusMessage reply =
        bus().call(QDBusMessage::createMethodCall(displayConfigService, displayConfigPath,
                                                  displayConfigService, QStringLiteral("GetCurrentState")),
                   QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        m_error = QStringLiteral("no answer from DisplayConfig.GetCurrentState");
        return false;
    }
    m_modes.clear();
    // Being const, the argument uses the reading overloads of beginStructure(); the others are for
    // writing. The calls below have to follow the signature exactly, because each moves one shared
    // read position.
    const QDBusArgument monitors = reply.arguments().at(1).value<QDBusArgument>();
    monitors.beginArray();
    while (!monitors.atEnd()) {
        QString connector, vendor, product, serial;
        QString current;
        monitors.beginStructure();
        // The second beginStructure() enters the inner (ssss) that names the monitor; the first
        // entered the monitor itself.
        monitors.beginStructure();
        monitors >> connector >> vendor >> product >> serial;
        monitors.endStructure();
        monitors.beginArray();
        while (!monitors.atEnd()) {
            QString id;
            qint32 width = 0, height = 0;
            double refresh = 0, preferredScale = 0;
            QVariantMap properties;
            monitors.beginStructure();
            monitors >> id >> width >> height >> refresh >> preferredScale;
            QList<double> scales;
            monitors.beginArray();
            while (!monitors.atEnd()) {
                double scale = 0;
                monitors >> scale;
                scales.append(scale);
            }
            monitors.endArray();
            monitors >> properties;
            monitors.endStructure();
            // The first mode is taken provisionally and replaced by the one marked current. If
            // modes A and B come in that order and B is current, A is stored and then B; if A is
            // current, B is passed over. The scales are stored along with the mode, as
            // applyMonitors() must send a scale from the list of the very mode it names.
            if (properties.value(QStringLiteral("is-current")).toBool() || current.isEmpty()) {
                current = id;
                m_scales.insert(connector, scales);
            }
        }
        monitors.endArray();
        QVariantMap properties;
        // Not used, but it has to be read so that the position reaches the end of the structure.
        monitors >> properties;
        monitors.endStructure();
        m_modes.append({connector, current});
    }
    monitors.endArray();
    if (m_modes.size() != 2) {
        m_error = QStringLiteral("the shell has %1 monitors, not 2").arg(m_modes.size());
        return false;
    }
    return true;
}

// Sends the whole layout: a monitor that is not in the placements is switched off. It then waits
// until the extension reports the same layout, so it needs the extension to be running.
// learnModes() must have run before, or no connector is found.
bool GnomeDesk::applyMonitors(const QList<Placement>& placements) {
    const QDBusConnection connection = bus();
    // The state is fetched anew for its serial, the first value of the reply. Mutter refuses a
    // configuration whose serial is out of date, and the serial changes with the monitors.
    const QDBusMessage state = connection.call(
        QDBusMessage::createMethodCall(displayConfigService, displayConfigPath, displayConfigService,
                                       QStringLiteral("GetCurrentState")),
        QDBus::Block, 5000);
    if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty()) {
        m_error = QStringLiteral("no answer from DisplayConfig.GetCurrentState");
        return false;
    }
    QList<LogicalMonitor> logical;
    for (const Placement& placement : placements) {
        const auto mode = std::find_if(m_modes.cbegin(), m_modes.cend(),
                                       [&](const auto& m) { return m.first == placement.connector; });
        if (mode == m_modes.cend()) {
            m_error = QStringLiteral("no monitor %1").arg(placement.connector);
            return false;
        }
        LogicalMonitor monitor;
        monitor.x = placement.x;
        monitor.y = placement.y;
        monitor.primary = placement.primary;
        // mutter takes only a scale of the mode's own list, as exact as it lists it
        for (const double scale : m_scales.value(placement.connector)) {
            // Keeps the nearest scale so far, starting from 1.0. With 1.0, 1.25, 1.5 and 1.7518
            // listed and 1.75 asked for, the distance falls from 0.75 to 0.5, 0.25 and 0.0018, so
            // 1.7518 is sent. On a tie the earlier one stays.
            if (std::abs(scale - placement.scale) < std::abs(monitor.scale - placement.scale))
                monitor.scale = scale;
        }
        // Each logical monitor gets one physical monitor, so a placement cannot express mirroring.
        monitor.monitors.append({placement.connector, mode->second, {}});
        logical.append(monitor);
    }
    QDBusMessage apply = QDBusMessage::createMethodCall(
        displayConfigService, displayConfigPath, displayConfigService, QStringLiteral("ApplyMonitorsConfig"));
    apply << state.arguments().constFirst().toUInt() << quint32(1) // for this session, not stored
          << QVariant::fromValue(logical) << QVariantMap();
    const QDBusMessage reply = connection.call(apply, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_error = QStringLiteral("ApplyMonitorsConfig: ") + reply.errorMessage();
        return false;
    }
    // Taken when mutter has accepted the call and before the extension is polled, so the time of
    // the wait below counts as after the change.
    m_appliedAt = std::chrono::steady_clock::now();
    // the layout is in once the extension lists exactly these monitors where they were put
    const auto listed = [&] {
        const QDBusMessage monitors =
            connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.quillamore.Shell"),
                                                           QStringLiteral("/org/quillamore/Shell"),
                                                           QStringLiteral("org.quillamore.Shell1"),
                                                           QStringLiteral("GetMonitors")),
                            QDBus::Block, 2000);
        if (monitors.type() != QDBusMessage::ReplyMessage)
            return false;
        const QDBusArgument rows = monitors.arguments().constFirst().value<QDBusArgument>();
        QList<QPair<QString, QPoint>> seen;
        rows.beginArray();
        while (!rows.atEnd()) {
            QString connector;
            // A row is the connector, nine integers and the scale. All of them are read to reach
            // the end of the structure, but only the first two integers, x and y, are compared.
            qint32 values[9] = {};
            double scale = 0;
            rows.beginStructure();
            rows >> connector;
            for (qint32& v : values)
                rows >> v;
            rows >> scale;
            rows.endStructure();
            seen.append({connector, QPoint(values[0], values[1])});
        }
        rows.endArray();
        // Equal counts, together with each placement being found, rule out an additional monitor
        // still being listed. The order of the rows does not matter.
        if (seen.size() != placements.size())
            return false;
        return std::all_of(placements.cbegin(), placements.cend(), [&](const Placement& p) {
            return seen.contains(qMakePair(p.connector, QPoint(p.x, p.y)));
        });
    };
    if (!waitUntil(listed, 5000)) {
        m_error = QStringLiteral("the shell did not take up the monitors asked for");
        return false;
    }
    return true;
}

// Restores the layout that start() sets: Meta-1 begins at x 1440, where the 1440 pixels of Meta-0
// end, so the two touch without a gap.
bool GnomeDesk::resetMonitors() {
    return applyMonitors(
        {{QStringLiteral("Meta-0"), 0, 0, true}, {QStringLiteral("Meta-1"), 1440, 0, false}});
}

// Leaves the connector out of the applied layout, which switches it off. The remaining monitor
// becomes primary at 0,0; this relies on there being two and on the name being one of them, since
// two left over would both be put there. m_modes is not changed, so resetMonitors() can bring the
// monitor back.
bool GnomeDesk::unplug(const QString& connector) {
    QList<Placement> rest;
    for (const auto& [name, mode] : m_modes) {
        if (name != connector)
            rest.append({name, 0, 0, true});
    }
    return applyMonitors(rest);
}

pid_t GnomeDesk::spawn(const QStringList& command, const QString& logName) {
    QStringList env = environment();
    QStringList rest = command;
    // Leading NAME=value words are settings for the client, as in a shell command line:
    // {"GDK_BACKEND=x11", "prog"} runs prog with that variable. A word starting with '/' is the
    // program even if its path contains '='.
    while (!rest.isEmpty() && rest.constFirst().contains(u'=') && !rest.constFirst().startsWith(u'/')) {
        const QString name = rest.constFirst().section(u'=', 0, 0);
        // The old entry is removed first, so that the name does not stand twice in the
        // environment, where getenv() would commonly find the earlier one.
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const QString& e) { return e.section(u'=', 0, 0) == name; }),
                  env.end());
        env << rest.takeFirst();
    }
    const pid_t pid = spawnProcess(inRoot(rest), env, m_dir + u'/' + logName);
    // Only a client that really started is recorded; the caller gets the failing value back and
    // has to check it.
    if (pid > 0)
        m_processes.push_back(pid);
    return pid;
}

void GnomeDesk::end(pid_t client) {
    // The same 3 s that stop() allows.
    endProcess(client, 3000);
}

} // namespace quillamore::gnome
