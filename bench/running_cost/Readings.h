#pragma once

// What running_cost reads of the processes it watches, on either desk: their CPU time and memory from
// /proc, and the program's own log lines as it writes them.

#include "DeskRig.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

namespace quillamore {

// Named apart from the program's own Clock, which the desk rigs also use.
using BenchClock = std::chrono::steady_clock;

inline double secondsBetween(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Progress and trouble, on stderr so the report on stdout stays clean.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

// The CPU time a process has used, in milliseconds, read two ways. The ticks of /proc/<pid>/stat (user
// plus system) count every thread that ever ran, but in 10-ms steps: coarse for an idle program over a
// minute. The run times in the threads' schedstat are in nanoseconds but a thread's go with it when it
// ends.
struct CpuTime {
    double tickMs = NAN;
    double threadMs = NAN;
    QStringList threads;
    // per thread, the times it was put on a CPU (schedstat's third figure): each is a wakeup, or a
    // return after being preempted
    QHash<QString, qulonglong> timeslices;
    // per thread, its run time in nanoseconds
    QHash<QString, qulonglong> runNs;
};

std::optional<CpuTime> cpuTime(pid_t pid);

// The CPU milliseconds used between two readings: the threads' fine figure (a thread that started
// meanwhile with all of its time, one that ended with none, as its time went with it) when it agrees with
// the ticks (a thread that came and went between the readings shows as a larger tick count), the ticks
// otherwise.
double cpuMsBetween(const CpuTime& from, const CpuTime& to);

// How often the threads that ran throughout were put on a CPU between two readings.
double timeslicesBetween(const CpuTime& from, const CpuTime& to);
// The same over every thread: one that started meanwhile with all of its count, one that ended once, for
// its last wakeup.
double wakeupsBetween(const CpuTime& from, const CpuTime& to);

// VmRSS and VmHWM from /proc/<pid>/status; nothing when either is missing.
std::optional<Memory> memory(pid_t pid);

// The program's stderr file, followed as it grows. Each line in the capture and restore categories
// keeps the moment we read it, which places it inside or outside a measured period, and the program's
// own time stamp, which the gaps between samples are taken from so our polling delay stays out of them.
class CaptureLog {
public:
    // standing: a sample the program took without a scan, as nothing had changed since the last one
    enum class Kind { sample, standing, capture, settled, restore };
    struct Line {
        BenchClock::time_point seen;
        double programSeconds = NAN;
        Kind kind = Kind::capture;
    };

    explicit CaptureLog(const QString& path)
        : m_path(path.toLocal8Bit()) {}
    ~CaptureLog() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    void poll() {
        if (m_fd < 0)
            m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            m_partial.append(buffer, n);
        const auto now = BenchClock::now();
        qsizetype end = 0;
        while ((end = m_partial.indexOf('\n')) >= 0) {
            take(m_partial.left(end), now);
            m_partial.remove(0, end + 1);
        }
    }

    const std::vector<Line>& lines() const { return m_lines; }
    // Whatever else the program said: warnings are worth a look next to the figures.
    const QByteArrayList& others() const { return m_others; }

private:
    // Lines look like "   12.345 quillamore.capture sample on <displays>: 40 windows" or "   20.001
    // quillamore.restore displays settled; restoring the saved layout" (see the message pattern).
    void take(const QByteArray& text, BenchClock::time_point now) {
        const QList<QByteArray> words = text.simplified().split(' ');
        Kind kind = Kind::capture;
        if (words.size() >= 3 && words[1] == "quillamore.capture")
            kind = words[2] == "sample" || words[2] == "sample:"
                       ? (text.contains("as the last scan found them") ? Kind::standing : Kind::sample)
                       : Kind::capture;
        else if (words.size() >= 4 && words[1] == "quillamore.restore")
            kind = words[2] == "displays" && words[3] == "settled;" ? Kind::settled : Kind::restore;
        else {
            m_others.append(text);
            return;
        }
        bool isNumber = false;
        const double stamp = words[0].toDouble(&isNumber);
        m_lines.push_back({now, isNumber ? stamp : NAN, kind});
    }

    QByteArray m_path;
    int m_fd = -1;
    QByteArray m_partial;
    std::vector<Line> m_lines;
    QByteArrayList m_others;
};

} // namespace quillamore
