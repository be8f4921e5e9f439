#pragma once

#include "support/WaylandDesk.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <vector>

namespace quillamore::kwin {

// What the desk's own scripts answer, on the desk's connection.
class DeskProbe : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillamore.DeskProbe")
public:
    QMap<QString, QString> answers;

public slots:
    Q_SCRIPTABLE void Answer(const QString& serial, const QString& json) { answers.insert(serial, json); }
};

// The KWin test desk: a headless KWin 6 on Wayland (kwin_wayland --virtual, with Xwayland) from the Debian
// 13 root that scripts/lib/roots.sh makes, on private session and system D-Bus daemons, with a home of its
// own. KWin runs inside the root (scripts/in-root) from a copy of its binary without the file capability
// it would take real-time scheduling with; the desk's folder, and the folders named in Options, are bound
// at the same paths inside, so a script file of ours is found by the same path by KWin and by us.
//
// Outputs: Virtual-0 and Virtual-1, 1440×900 each, side by side, Virtual-0 first (the primary). The edge
// barrier between them is off, so a drag crosses as it would on a desk.
//
// start() exports DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS, WAYLAND_DISPLAY (a full path), DISPLAY
// and XAUTHORITY (Xwayland), XDG_SESSION_TYPE=wayland and XDG_CURRENT_DESKTOP=KDE into this process's
// environment, so code under test reaches the desk as it reaches a real Plasma session; stop() puts them
// back. Everything it starts runs in process groups of its own that it ends by their ids.
class KwinDesk : public processes::WaylandDesk {
public:
    struct Options {
        QStringList binds; // more folders for KWin to see
    };

    KwinDesk();
    ~KwinDesk();

    // Whether the root with kwin_wayland is there (scripts/test makes it).
    static bool available();

    bool start(const Options& options);
    bool start() { return start(Options{}); }
    void stop();
    bool isRunning() const { return m_kwin > 0; }
    pid_t kwinPid() const { return m_kwin; }
    QString waylandDisplay() const;
    QByteArray kwinLog() const { return readFile(QStringLiteral("kwin.log")); }

    // Starts a client inside the root (the desk's Wayland socket, Xwayland and session bus in its
    // environment) in a process group of its own; "NAME=value" words before the command add to its
    // environment.
    pid_t spawn(const QStringList& command, const QString& logName);
    void end(pid_t client);

    // Switches an output off (as when unplugged) or on again with kscreen-doctor; waits until KWin lists
    // the outputs so.
    bool unplug(const QString& output);
    bool replug(const QString& output);
    QStringList outputs();

    // The windows as KWin has them, read by a script of the test's own: each an object with id, pid,
    // resourceClass, caption, x, y, width, height, output, maximize, fullScreen, minimized, and stack (its
    // place in KWin's stacking order, higher above).
    QJsonArray windows();
    // The first window whose resource class or caption is `name`, once it shows; an empty object after
    // `timeoutMs`.
    QJsonObject waitForWindow(const QString& name, int timeoutMs = 10000);
    // A drag with the pointer through KWin's input, as a user makes it: the Meta key held (KWin's modifier
    // for moving a window by any point of it), the left button pressed at `from` and released at `to`,
    // in KWin's layout. Sent by a libei client on the EIS connection KWin hands out.
    bool drag(const QPoint& from, const QPoint& to);
    // Whether KWin has a script of that name loaded.
    bool scriptLoaded(const QString& name);
    // KWin's id of the window that has the focus; empty when none has.
    QString activeWindow();
    // Runs a piece of JavaScript in KWin, `result` a JSON value it leaves in the variable `answer`.
    QJsonValue evaluate(const QString& code);

private:
    bool doctor(const QStringList& arguments);
    bool changeOutputs(const QStringList& arguments, const std::function<bool(const QStringList&)>& done);
    QStringList rootCommand(const QStringList& command) const;
    QStringList environment() const;
    bool startKwin(const Options& options);

    QStringList m_binds;
    int m_scripts = 0;
    DeskProbe m_probe;
    pid_t m_kwin = 0;
};

} // namespace quillamore::kwin
