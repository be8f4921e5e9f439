#pragma once

// The real program as running_cost runs it on either desk: in a fresh HOME with its XDG folders inside,
// as after an earlier launch, its capture and restore debug lines on stderr and followed from there
// while time passes; and the readings of it.

#include "DeskRig.h"
#include "ProgramHome.h"
#include "Readings.h"

#include <QByteArrayList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillamore {

// What one replug measured.
struct Replug {
    double back = -1;           // seconds from the replug; -1: not back within the time allowed
    double settledToBack = NAN; // seconds from the last "displays settled" line before that
};

// How long a replug waits for every window before it counts them as not back.
inline constexpr int notBackMs = 15000;

class ProgramRun;

// How a run of replug rounds ended.
enum class ReplugsEnd { done, deskFailed, programEnded };

// The replug rounds: each one's times into `figures`, each said under `who` ("KWin, 8 windows"). A round
// whose desk failed (nothing from `replug`, which said why) or after which the program had ended stops
// them.
ReplugsEnd runReplugs(ProgramRun& run, int rounds, const QString& who,
                      const std::function<std::optional<Replug>()>& replug, ProgramFigures& figures);

class ProgramRun {
public:
    ProgramRun() = default;
    ~ProgramRun() { stop(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the program with our environment, the desk's session added over it; false when it did
    // not start (said on stderr).
    bool start(const QString& program, const QProcessEnvironment& session = {});
    void stop();
    // Takes in what came from the program, then whether it still runs.
    bool runs();

    // The environment it was started with, for a second start of it.
    const QProcessEnvironment& environment() const { return m_environment; }
    QString logPath() const;
    // Keeps the home past the run, for a look at what the program said.
    void keepHome() { m_home.setAutoRemove(false); }

    // Stops the program where it is (SIGSTOP), or lets it go on: it keeps its windows and its place on
    // the bus meanwhile, and does nothing.
    bool pause(bool paused);

    // Nothing when the program does not run or /proc could not be read.
    std::optional<CpuTime> cpu() const;
    bool readMemory(Memory& into) const;

    // Lets time pass while following the program's output and our own X and D-Bus events.
    void wait(int ms);
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

    // The samples the program logged within the period into the figures: how many, at what pace, and
    // the seconds between consecutive ones by its own time stamps.
    void takeSamples(BenchClock::time_point start, BenchClock::time_point end, ProgramFigures& into) const;
    int captures(BenchClock::time_point start, BenchClock::time_point end) const;
    // Seconds from the program's last "displays settled" line after the replug to the windows' return;
    // nothing when it wrote none.
    std::optional<double> settledToBack(BenchClock::time_point plugged, BenchClock::time_point backAt);
    // Whatever else the program said so far.
    QByteArrayList said();

private:
    static constexpr int pollMs = 20;

    desk::ProgramHome m_home;
    QProcess m_program;
    QProcessEnvironment m_environment;
    std::unique_ptr<CaptureLog> m_log;
};

} // namespace quillamore
