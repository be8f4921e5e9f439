/*
 * Sets up and takes down the private surroundings of a test compositor. openFolder() comes first:
 * it fills in the paths and bus addresses that the environment methods turn into variables, as
 * NAME=value lists in two of them and in this process itself in exportSession(). closeFolder()
 * works from what was recorded on the way: process groups, connection name, old variables and
 * folder.
 */
#include "WaylandDesk.h"

#include "DeskProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace quillamore::processes {

namespace {

// Qt keeps D-Bus connections by name for the whole process, so the count gives each desk a name of
// its own, such as "x-desk-1" and then "x-desk-2" for two desks opened as "x".
std::atomic<int> connections{0};

} // namespace

bool WaylandDesk::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Tested before the clock, so even a timeout of 0 gives the condition one try after a
        // round of events.
        if (condition())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
}

QString WaylandDesk::rootsFolder() {
    QString roots = qEnvironmentVariable("QUILLAMORE_ROOTS");
    if (roots.isEmpty()) {
        const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        roots = (cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : cache) +
                QStringLiteral("/quillamore/roots");
    }
    return roots;
}

bool WaylandDesk::openFolder(const QString& name) {
    QByteArray pattern = "/tmp/quillamore-" + name.toLocal8Bit() + "-XXXXXX";
    // mkdtemp() writes the chosen letters over the X's in place, so `pattern` holds the real path
    // from here on.
    if (!::mkdtemp(pattern.data())) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_dir = QString::fromLocal8Bit(pattern);
    m_home = m_dir + QStringLiteral("/home");
    m_runtime = m_dir + QStringLiteral("/runtime");
    QDir().mkpath(m_home + QStringLiteral("/.config"));
    QDir().mkpath(m_runtime);
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A failure from here on leaves the folder and the recorded processes in the members, for
    // closeFolder() to clear up.
    if (!startBuses(m_dir, m_sessionBus, m_systemBus, m_processes, m_error))
        return false;
    m_busName = name + QStringLiteral("-desk-%1").arg(++connections);
    if (!QDBusConnection::connectToBus(m_sessionBus, m_busName).isConnected()) {
        m_error = QStringLiteral("no connection to the desk's session bus");
        return false;
    }
    return true;
}

void WaylandDesk::closeFolder(const char* keepVariable, int graceMs) {
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        endGroup(*it, graceMs);
    m_processes.clear();
    if (!m_busName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_busName);
        m_busName.clear();
    }
    // Every list and name is emptied once used, so a second call finds nothing left to undo.
    for (const auto& [name, value] : m_savedEnv)
        ::setenv(name.constData(), value.constData(), 1);
    for (const QByteArray& name : m_unsetEnv)
        ::unsetenv(name.constData());
    m_savedEnv.clear();
    m_unsetEnv.clear();
    if (!m_dir.isEmpty() && qEnvironmentVariableIsEmpty(keepVariable))
        QDir(m_dir).removeRecursively();
    m_dir.clear();
}

QStringList WaylandDesk::homeEnvironment() const {
    return {QStringLiteral("HOME=") + m_home, QStringLiteral("XDG_RUNTIME_DIR=") + m_runtime,
            QStringLiteral("XDG_CONFIG_HOME=") + m_home + QStringLiteral("/.config"),
            QStringLiteral("XDG_DATA_HOME=") + m_home + QStringLiteral("/.local/share"),
            QStringLiteral("XDG_CACHE_HOME=") + m_home + QStringLiteral("/.cache"),
            QStringLiteral("XDG_STATE_HOME=") + m_home + QStringLiteral("/.local/state"),
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_sessionBus,
            QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=") + m_systemBus,
            // no accessibility bus on the desk; GTK would wait for one
            QStringLiteral("NO_AT_BRIDGE=1")};
}

QStringList WaylandDesk::displayEnvironment(const QString& waylandDisplay) const {
    QStringList env{QStringLiteral("WAYLAND_DISPLAY=") + waylandDisplay};
    if (!m_x11Display.isEmpty())
        env << QStringLiteral("DISPLAY=") + QString::fromLatin1(m_x11Display)
            << QStringLiteral("XAUTHORITY=") + m_xauthority;
    return env;
}

// Call it once before each closeFolder(): a second call would save the desk's own values as the
// old ones. Variables that were not set go on a separate list, to be removed again and not left
// empty.
void WaylandDesk::exportSession(const QString& waylandDisplay, const QByteArray& currentDesktop) {
    const std::pair<const char*, QByteArray> values[] = {
        {"DBUS_SESSION_BUS_ADDRESS", m_sessionBus.toLocal8Bit()},
        {"DBUS_SYSTEM_BUS_ADDRESS", m_systemBus.toLocal8Bit()},
        {"WAYLAND_DISPLAY", waylandDisplay.toLocal8Bit()},
        {"DISPLAY", m_x11Display},
        {"XAUTHORITY", m_xauthority.toLocal8Bit()},
        {"XDG_SESSION_TYPE", QByteArrayLiteral("wayland")},
        {"XDG_CURRENT_DESKTOP", currentDesktop},
    };
    for (const auto& [name, value] : values) {
        // The old value is copied before setenv(), which may overwrite what getenv() points to.
        if (const char* old = std::getenv(name))
            m_savedEnv.emplace_back(name, old);
        else
            m_unsetEnv.emplace_back(name);
        ::setenv(name, value.constData(), 1);
    }
}

QByteArray WaylandDesk::readFile(const QString& name) const {
    QFile file(m_dir + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WaylandDesk::endProcess(pid_t pid, int graceMs) {
    endGroup(pid, graceMs);
    // Forgotten, so that closeFolder() does not signal a number the system may since have given to
    // another process.
    std::erase(m_processes, pid);
}

} // namespace quillamore::processes
