/*
 * Starts child programs with fork and exec, talks to them over pipes and ends them by process
 * group. startBuses() builds on the rest: it writes a configuration for each bus, spawns a daemon
 * whose fd 3 is a pipe and reads the bus address from it with readLine(). The caller owns what
 * spawnProcess() returns: it closes the descriptors and passes the pid to endGroup(), which also
 * reaps the child.
 */
#include "DeskProcesses.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <utility>
#include <vector>

namespace quillamore::processes {

namespace {

// startBuses() fills in the bus type for %1 and the socket path for %2.
const char* busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:path=%2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

std::vector<QByteArray> local8Bit(const QStringList& strings) {
    std::vector<QByteArray> bytes;
    for (const QString& s : strings)
        bytes.push_back(s.toLocal8Bit());
    return bytes;
}

// The pointers lead into the given byte arrays, so that vector must stay alive and unchanged until
// exec. The null at the end is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<QByteArray>& strings) {
    std::vector<char*> list;
    for (auto& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

Spawned spawnProcess(const QStringList& command, const QString& logPath, Pipe pipeKind,
                     const std::optional<QStringList>& environment) {
    // After fork the child of a threaded program may only make async-signal-safe calls, so it must
    // not allocate memory; hence these are all made here.
    std::vector<QByteArray> args = local8Bit(command);
    std::vector<char*> argv = pointers(args);
    std::vector<QByteArray> env = local8Bit(environment.value_or(QStringList{}));
    std::vector<char*> envp = pointers(env);
    const QByteArray log = logPath.toLocal8Bit();

    // O_CLOEXEC keeps the pipe ends out of other children. The copies that dup2() makes do not
    // carry the flag, so the child keeps its 0, 1 and 3 across exec.
    int out[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (pipeKind != Pipe::none && ::pipe2(out, O_CLOEXEC) != 0)
        return {};
    if (pipeKind == Pipe::stdoutAndInput && ::pipe2(in, O_CLOEXEC) != 0)
        return {};
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    // Parent and child both call setpgid(), so the group exists whichever of them runs first.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl() took effect, no signal would ever come; a changed
        // parent pid shows this, and the child ends itself.
        if (::getppid() != parent)
            ::_exit(127);
        const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int nullFd = ::open("/dev/null", O_RDONLY);
        ::dup2(pipeKind == Pipe::stdoutAndInput ? in[0] : nullFd, 0);
        ::dup2(pipeKind == Pipe::stdoutAndInput ? out[1] : logFd, 1);
        ::dup2(logFd, 2);
        if (pipeKind == Pipe::fd3)
            ::dup2(out[1], 3);
        // exec returns only when it fails, and _exit() then ends the child without running the
        // parent's exit handlers. The caller still gets a valid pid in that case, and the child
        // ends with status 127.
        if (environment)
            ::execvpe(argv[0], argv.data(), envp.data());
        else
            ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    Spawned result;
    result.pid = pid;
    // With the write end still open here, reading would never see the end of the output after the
    // child has ended.
    if (pipeKind != Pipe::none) {
        ::close(out[1]);
        result.output = out[0];
    }
    if (pipeKind == Pipe::stdoutAndInput) {
        ::close(in[0]);
        result.input = in[1];
    }
    return result;
}

void endGroup(pid_t pid, int graceMs) {
    // A pid of 0 would signal our own group, and the -1 of a failed spawn would become process 1.
    if (pid <= 0)
        return;
    ::kill(-pid, SIGTERM);
    // Looks every 10 ms, so a graceMs of 50 gives five tries before SIGKILL. waitpid() also reaps
    // the child, so it leaves no zombie.
    for (int waited = 0; waited < graceMs; waited += 10) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(10);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Reads byte by byte, so what follows the newline stays in the pipe for the next call. The time
// limit covers the whole line; a line cut short by the limit or by the end of the output is
// dropped.
QByteArray readLine(int fd, int timeoutMs) {
    QByteArray line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the clock decides whether
        // to go on.
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        char ch = 0;
        const ssize_t n = ::read(fd, &ch, 1);
        if (n <= 0)
            return {};
        if (ch == '\n')
            return line;
        line.append(ch);
    }
}

QString missingCommand(const QStringList& commands) {
    for (const QString& command : commands)
        if (QStandardPaths::findExecutable(command).isEmpty())
            return command + QStringLiteral(" is not installed");
    return {};
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

bool startBuses(const QString& folder, QString& sessionAddress, QString& systemAddress,
                std::vector<pid_t>& started, QString& error) {
    for (const auto& [type, address] :
         {std::pair<QString, QString*>{QStringLiteral("session"), &sessionAddress},
          std::pair<QString, QString*>{QStringLiteral("system"), &systemAddress}}) {
        const QString socket = folder + u'/' + type + QStringLiteral("_bus");
        const QString config = folder + u'/' + type + QStringLiteral("-bus.conf");
        writeFile(config, QString::fromLatin1(busConfig).arg(type, socket).toUtf8());
        // --nofork keeps the daemon in the process we spawned, so its pid stays good for
        // endGroup(). The 3 in --print-address is the descriptor that Pipe::fd3 sets up.
        const Spawned s =
            spawnProcess({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config,
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=3")},
                         folder + u'/' + type + QStringLiteral("-bus.log"), Pipe::fd3);
        if (s.pid <= 0) {
            error = QStringLiteral("could not start dbus-daemon");
            return false;
        }
        // Recorded before the address is read, so the caller can end this daemon even when false
        // comes back.
        started.push_back(s.pid);
        *address = QString::fromLocal8Bit(readLine(s.output, 10000).trimmed());
        ::close(s.output);
        if (address->isEmpty()) {
            error = QStringLiteral("the ") + type + QStringLiteral(" bus did not start");
            return false;
        }
    }
    return true;
}

} // namespace quillamore::processes
