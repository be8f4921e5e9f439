#pragma once

// What the two Wayland test desks (the headless GNOME Shell and the headless KWin) keep around their
// compositor: a folder of their own with the session's home and runtime folder in it, private session
// and system buses with a connection of the desk's own to the session one, the process groups they
// started, and the variables they export into this process's environment, put back when they stop.

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <utility>
#include <vector>

namespace quillamore::processes {

class WaylandDesk {
public:
    WaylandDesk(const WaylandDesk&) = delete;
    WaylandDesk& operator=(const WaylandDesk&) = delete;

    QString error() const { return m_error; }
    // How long start() took to bring the compositor up, in milliseconds.
    qint64 startMs() const { return m_startMs; }
    QString tempDir() const { return m_dir; }
    QString sessionBusAddress() const { return m_sessionBus; }
    QString systemBusAddress() const { return m_systemBus; }
    // A connection of the desk's own to its session bus.
    QDBusConnection bus() const { return QDBusConnection(m_busName); }
    QByteArray x11Display() const { return m_x11Display; }

    // Handles events until `condition` holds; false after `timeoutMs`.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

    // Where scripts/lib/roots.sh keeps the roots of other Debian releases, as this process's environment
    // says: the desks' processes have homes and caches of their own.
    static QString rootsFolder();

protected:
    WaylandDesk() = default;
    ~WaylandDesk() = default;

    // A fresh /tmp/<name>-XXXXXX with home/.config and a private runtime/ in it, the buses started and
    // the desk's connection (named <name>-N) made; false with the error.
    bool openFolder(const QString& name);
    // Ends what the desk started, newest first, each group given `graceMs` after SIGTERM; drops the
    // connection and puts the environment back. The folder goes too, unless `keepVariable` is set.
    void closeFolder(const char* keepVariable, int graceMs);

    // The home's folders and the buses, as every process of the desk has them.
    QStringList homeEnvironment() const;
    // The Wayland socket, and Xwayland's display and authority once known.
    QStringList displayEnvironment(const QString& waylandDisplay) const;
    // The desk's buses, displays and session into this process's environment, so code under test reaches
    // the desk as it reaches a real session; closeFolder() puts them back.
    void exportSession(const QString& waylandDisplay, const QByteArray& currentDesktop);

    // A file the desk's processes wrote into its folder; empty when there is none.
    QByteArray readFile(const QString& name) const;
    // Ends a process group started for the desk and forgets it.
    void endProcess(pid_t pid, int graceMs);

    QString m_dir;
    QString m_home;
    QString m_runtime;
    QString m_sessionBus;
    QString m_systemBus;
    QString m_busName; // of the connection bus() returns
    QByteArray m_x11Display;
    QString m_xauthority;
    QString m_error;
    qint64 m_startMs = 0;
    std::vector<pid_t> m_processes; // process-group leaders, in start order

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_savedEnv;
    std::vector<QByteArray> m_unsetEnv;
};

} // namespace quillamore::processes
