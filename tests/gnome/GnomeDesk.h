#pragma once

#include "support/WaylandDesk.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace quillamore::gnome {

// The GNOME test desk: a headless GNOME Shell on Wayland (with Xwayland) on private session and system
// D-Bus daemons, with a home of its own in which our extension quillamore@quillamore.org is installed and
// enabled before the shell starts.
//
// Monitors after start() and resetMonitors(): the shell's virtual monitors Meta-0 1440×900 at (0, 0),
// primary, and Meta-1 1920×1080 right of it at (1440, 0), as on the X test desk. The shell's own top bar
// takes the top of the primary. The overview the shell opens at its start is closed again.
//
// With QUILLAMORE_GNOME_ROOT naming a root of another Debian release (trixie: GNOME 48, sid: GNOME 51;
// scripts/lib/roots.sh makes them), the shell and every client run inside that root through
// scripts/in-root, with the desk's folder bound at the same path: the buses, the Wayland socket and the
// homes are files there, so this process and the program built here reach them as on the host.
//
// start() exports into this process's environment DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS,
// WAYLAND_DISPLAY (a full path), DISPLAY (Xwayland), XAUTHORITY, XDG_SESSION_TYPE=wayland and
// XDG_CURRENT_DESKTOP=GNOME, so code under test reaches the desk as it reaches a real session; stop()
// puts them back. Everything it starts runs in process groups of its own that it kills by their ids (and
// the kernel kills should the test process die).
class GnomeDesk : public processes::WaylandDesk {
public:
    static inline const QString extensionUuid = QStringLiteral("quillamore@quillamore.org");

    struct Options {
        // A folder laid out as the extension is installed (metadata.json, extension.js, ... and
        // org.quillamore.Shell1.xml); empty: the one QUILLAMORE_GNOME_EXTENSION names, else the build's
        // form for the shell that runs (extensionForm()).
        QString extensionFolder;
        bool enableExtension = true;
        // Whether start() waits for the extension to answer; else only for the shell to have judged it
        // (an extension the shell does not run); then the monitors stay where mutter put them.
        bool awaitExtension = true;
        // Mutter's fractional scaling (on by itself from 49 on, an experimental feature before), which
        // lays the monitors out in logical pixels.
        bool fractionalScaling = false;
    };

    // Where a monitor goes in applyMonitors(): a connector at a position, in its current mode.
    struct Placement {
        QString connector;
        int x = 0;
        int y = 0;
        bool primary = false;
        double scale = 1; // the nearest the mode supports
    };

    GnomeDesk();
    ~GnomeDesk();

    // Whether this machine (or the root) has what the desk runs: gnome-shell, Xwayland and dbus-daemon.
    static bool available();
    // The root the shell runs in (QUILLAMORE_GNOME_ROOT); empty: this machine's.
    static QString root();
    // The major version of the GNOME Shell the desk runs; 0 when it does not say.
    static int shellVersion();
    // Of the extension's forms laid out under `forms` (<form>/quillamore@quillamore.org), the one whose
    // metadata lists that version, as GNOME Shell picks; empty when none does.
    static QString extensionForm(const QString& forms, int version);
    // Where the build lays out the extension's forms.
    static QString builtForms();

    bool start(const Options& options);
    bool start() { return start(Options{}); }
    void stop();
    bool isRunning() const { return m_shell > 0; }
    // startMs() is the time until the extension answered.
    pid_t shellPid() const { return m_shell; }
    QString waylandDisplay() const; // full path of the socket
    // What the shell wrote to its standard output and error so far.
    QByteArray shellLog() const { return readFile(QStringLiteral("gnome-shell.log")); }

    // Starts a client of the desk (its Wayland socket, Xwayland and session bus in the environment), in a
    // process group of its own; "NAME=value" words before the command add to its environment.
    pid_t spawn(const QStringList& command, const QString& logName);
    // Ends a client started with spawn(), and its process group.
    void end(pid_t client);

    // org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig (for this session only) with just these
    // monitors; the ones left out go dark, as when unplugged. Waits until the shell lists the layout.
    bool applyMonitors(const QList<Placement>& placements);
    bool resetMonitors();
    bool unplug(const QString& connector);
    // When mutter last answered ApplyMonitorsConfig, having taken the layout: the moment a monitor came
    // or went.
    std::chrono::steady_clock::time_point appliedAt() const { return m_appliedAt; }

private:
    bool installExtension(const Options& options);
    bool prepareSocketFolder();
    // The command as it runs in the root, if there is one.
    QStringList inRoot(const QStringList& command) const;
    bool startShell(bool awaitExtension);
    bool closeOverview();
    bool learnModes();
    QStringList environment() const;

    std::chrono::steady_clock::time_point m_appliedAt;
    pid_t m_shell = 0;
    QList<QPair<QString, QString>> m_modes; // connector, current mode id
    QMap<QString, QList<double>> m_scales;  // connector: the scales its current mode supports
};

} // namespace quillamore::gnome
