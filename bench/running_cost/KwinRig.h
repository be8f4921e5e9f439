#pragma once

// The KWin rig of running_cost: a fresh headless KWin 6 desk (the Debian 13 root), its windows open, the
// real program started under KDE Plasma on Wayland with its KWin script, the replugs through
// kscreen-doctor with the windows dragged meanwhile through KWin's input, and the readings of the program
// and of kwin_wayland. What it measured comes back as figures, which main.cpp reports and tabulates.

#include "DeskRig.h"

#include <QString>

#include <cmath>
#include <optional>

namespace quillamore {

// What one window count measured on the KWin desk; written by the child as one line, read back by the
// parent.
struct KwinFigures : ProgramFigures {
    // kwin_wayland's CPU while nothing changes, ms per minute: before the program started, and with the
    // program (and so its script) running
    double kwinAlone = NAN;
    double kwinWithProgram = NAN;
    // the calls between the script and the program while nothing changes, per minute
    double callsPerMinute = NAN;
    // one window dragged by the user through KWin's input: the program's CPU and kwin_wayland's, ms, less
    // their idle pace; kwin_wayland's also before the program started
    double programMsPerMove = NAN;
    double kwinMsPerMove = NAN;
    double kwinMsPerMoveAlone = NAN;
    // of the windows on Virtual-1 (awayWindows), those in their places 6 s after a replug with the
    // program not running, having been dragged meanwhile: KWin's own doing
    int backWithoutProgram = -1;
    int awayWindows = 0;

    QString line() const;
    static std::optional<KwinFigures> parse(const QString& text);
};

// One window count on a KWin desk of its own, in this process; nothing when the desk or the program
// failed (said on stderr), or when this machine has no root with KWin.
std::optional<KwinFigures> measureOnKwinDesk(const Options& options, int windows);

} // namespace quillamore
