#pragma once

// What both test desks (the X one and the headless GNOME Shell one) do with the processes they start:
// each in a process group of its own that dies with us and is ended as a whole, its output in a log, and
// private D-Bus daemons.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace quillamore::processes {

enum class Pipe { none, fd3, stdoutAndInput };

struct Spawned {
    pid_t pid = -1;
    int output = -1; // read end of the child's fd 3 (or stdout), when asked for
    int input = -1;  // write end of the child's stdin, when asked for
};

// fork + exec in a new process group that dies with us, stdout and stderr appended to the log unless
// piped; with our environment, or exactly the one given. Everything the child needs is built before fork.
Spawned spawnProcess(const QStringList& command, const QString& logPath, Pipe pipeKind = Pipe::none,
                     const std::optional<QStringList>& environment = std::nullopt);

// SIGTERM to the group, SIGKILL once it has not ended within graceMs.
void endGroup(pid_t pid, int graceMs);

// Reads one line from fd, waiting at most timeoutMs; empty when none came.
QByteArray readLine(int fd, int timeoutMs);

bool writeFile(const QString& path, const QByteArray& data);

// "NAME is not installed" for the first of the commands that is not on PATH, empty when all are: a desk
// names what it lacks, not the program that then could not wait for it.
QString missingCommand(const QStringList& commands);

// A private session and a private system bus (dbus-daemon) that let anyone own and see anything, their
// sockets, configurations and logs in the folder, their daemons added to `started`; false with the
// error when one did not start.
bool startBuses(const QString& folder, QString& sessionAddress, QString& systemAddress,
                std::vector<pid_t>& started, QString& error);

} // namespace quillamore::processes
