#pragma once

// The GNOME rig of running_cost: a fresh headless GNOME Shell desk with the extension, its windows open,
// the real program started under GNOME on Wayland, the replugs through mutter's display configuration,
// and the readings of the program and of gnome-shell. What it measured comes back as figures, which
// main.cpp reports and tabulates.

#include "DeskRig.h"

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace quillamore {

// gnome-shell's cost over a period: CPU in ms per minute, and the times its threads were put on a CPU
// per minute (wakeups, and returns after being preempted).
struct ShellLoad {
    double msPerMinute = NAN;
    double wakeupsPerMinute = NAN;
};

// What one window count measured on the GNOME desk; written by the child as one line, read back by the
// parent.
struct GnomeFigures : ProgramFigures {
    // gnome-shell while nothing changes: with the extension enabled and the program not running, with
    // the extension disabled, and with the program running
    ShellLoad extensionOn, extensionOff, withProgram;
    // the extension's D-Bus signals in the first and in the last of those periods; -1: not counted
    int signalsExtensionOn = -1;
    int signalsWithProgram = -1;
    // gnome-shell's main thread (the one that draws every frame) and the whole shell, in ms a minute,
    // over periods in turns with the program running and with it stopped; with the calls of the
    // extension's methods in each period with the program running
    std::vector<double> mainWith, mainStopped, allWith, allStopped, callsWith;
    // the extension's own time in mutter's and the bus's callbacks for one window moved by someone
    // else, in microseconds, as it logs it under QUILLAMORE_SHELL_COSTS
    double extensionMoveUs = NAN;
    // the extension's callbacks over the periods with the program running; -1: not counted
    int extensionIdleRuns = -1;
    // of the windows on Meta-1 (awayWindows), those in their places 6 s after a replug with the program
    // not running: mutter's own doing
    int backWithoutProgram = -1;
    int awayWindows = 0;

    QString line() const;
    static std::optional<GnomeFigures> parse(const QString& text);
};

// One window count on a GNOME desk of its own, in this process; nothing when the desk or the program
// failed (said on stderr), or when this machine has no GNOME Shell.
std::optional<GnomeFigures> measureOnGnomeDesk(const Options& options, int windows);

} // namespace quillamore
