/*
 * Reads a process's CPU time, wake-ups and memory from /proc and works out what was used between
 * two readings. A caller takes one CpuTime before a period and one after it, and hands both to the
 * difference functions in that order. A reading carries a coarse figure from the process's ticks
 * and, when its threads could be read, a fine one from their run times. A read that fails gives an
 * empty optional and not zeros, so it cannot pass for an idle process.
 */
#include "Readings.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace quillamore {

namespace {

// A thread's schedstat: its run time in nanoseconds, its wait for a CPU, and how often it was put on one.
std::optional<QList<qulonglong>> schedstat(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<qulonglong> values;
    for (const QByteArray& word : file.readAll().simplified().split(' ')) {
        bool ok = false;
        values.append(word.toULongLong(&ok));
        if (!ok)
            return std::nullopt;
    }
    // cpuTime takes the figures at index 0 and 2 without looking at the length again.
    if (values.size() < 3)
        return std::nullopt;
    return values;
}

} // namespace

void say(const char* format, ...) {
    std::fprintf(stderr, "running_cost: ");
    va_list values;
    va_start(values, format);
    std::vfprintf(stderr, format, values);
    va_end(values);
    std::fprintf(stderr, "\n");
}

std::optional<CpuTime> cpuTime(pid_t pid) {
    const QString dir = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(dir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // the command name may hold spaces and parentheses; the numbered fields resume after the last ')',
    // with the state (field 3) first, so utime (14) and stime (15) are the 12th and 13th after it
    const qsizetype nameEnd = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(nameEnd + 1).simplified().split(' ');
    if (nameEnd < 0 || fields.size() < 13)
        return std::nullopt;
    CpuTime time;
    bool userOk = false, systemOk = false;
    const qulonglong ticks = fields[11].toULongLong(&userOk) + fields[12].toULongLong(&systemOk);
    if (!userOk || !systemOk)
        return std::nullopt;
    // At 100 ticks a second, 7 ticks are 70 ms.
    time.tickMs = double(ticks) * 1000.0 / double(::sysconf(_SC_CLK_TCK));

    time.threads =
        QDir(dir + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    double ns = 0;
    for (const QString& thread : time.threads) {
        const auto times = schedstat(dir + QStringLiteral("/task/") + thread + QStringLiteral("/schedstat"));
        if (!times)
            return time; // no schedstat, or the thread just ended: the ticks have to do
        ns += double(times->at(0));
        time.timeslices.insert(thread, times->at(2));
        time.runNs.insert(thread, times->at(0));
    }
    // Set once the whole list of threads has been read. An early return above leaves it NaN, which
    // sends cpuMsBetween to the ticks.
    time.threadMs = ns / 1e6;
    return time;
}

double cpuMsBetween(const CpuTime& from, const CpuTime& to) {
    const double ticks = to.tickMs - from.tickMs;
    if (std::isnan(from.threadMs) || std::isnan(to.threadMs))
        return ticks;
    double ns = 0;
    for (auto it = to.runNs.cbegin(); it != to.runNs.cend(); ++it)
        ns += double(it.value() - from.runNs.value(it.key(), 0));
    const double fine = ns / 1e6;
    // Allows for the coarse steps of the ticks: 30 ms of ticks against 12.4 ms from the threads
    // gives 12.4, while 130 ms against 12.4 points to a thread that came and went, and gives 130.
    if (std::abs(ticks - fine) <= 25)
        return fine;
    return ticks;
}

std::optional<Memory> memory(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<double> currentKb, peakKb;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:\t   61234 kB"
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 3 || words[2] != "kB")
            continue;
        bool ok = false;
        const double kb = double(words[1].toULongLong(&ok));
        if (!ok)
            continue;
        if (words[0] == "VmRSS:")
            currentKb = kb;
        else if (words[0] == "VmHWM:")
            peakKb = kb;
    }
    if (!currentKb || !peakKb)
        return std::nullopt;
    // From kB to MB: 61234 kB becomes 59.8.
    return Memory{*currentKb / 1024.0, *peakKb / 1024.0};
}

double timeslicesBetween(const CpuTime& from, const CpuTime& to) {
    double slices = 0;
    for (auto it = to.timeslices.cbegin(); it != to.timeslices.cend(); ++it)
        if (const auto before = from.timeslices.constFind(it.key()); before != from.timeslices.cend())
            slices += double(it.value() - before.value());
    return slices;
}

// With A at 10 and B at 5 before, and A at 14 and C at 3 after, this gives 4 for A, 3 for the new
// C and 1 for the ended B, 8 in all. timeslicesBetween gives 4, as A alone is in both readings.
double wakeupsBetween(const CpuTime& from, const CpuTime& to) {
    double slices = 0;
    for (auto it = to.timeslices.cbegin(); it != to.timeslices.cend(); ++it)
        slices += double(it.value() - from.timeslices.value(it.key(), 0));
    for (auto it = from.timeslices.cbegin(); it != from.timeslices.cend(); ++it)
        if (!to.timeslices.contains(it.key()))
            slices += 1;
    return slices;
}

} // namespace quillamore
