#pragma once

// Our own hands on a desk's windows, on either desk: how many are in their places, where those of the
// right monitor go when it is away, and moves asked again until the window manager has them there.

#include "ProgramRun.h"

#include "desktop/WindowAccess.h"
#include "model/Rect.h"

#include <QHash>
#include <QProcess>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

namespace quillamore {

// An application of which desk_client opens windows: its WM_CLASS (instance,class) and the titles its
// windows take in turn.
struct WindowKind {
    const char* wmClass;
    const char* titles[3];
};

inline constexpr WindowKind notesKind{"notes,Notes", {"Shopping", "Ideas", "Meeting notes"}};
inline constexpr WindowKind terminalKind{"term,Terminal", {"~", "build", "logs"}};
inline constexpr WindowKind browserKind{"browser,Browser", {"News", "Mail", "Search results"}};
inline constexpr WindowKind editorKind{"editor,Editor", {"main.cpp", "README.md", "notes.txt"}};

// The X11 windows of a Wayland desk: desk_client processes of the notes, terminal and editor kinds with
// `count` windows in all, each of `geometry` ("WxH+X+Y"), through Xwayland, their stderr appended to
// `log`; false when one did not start (said).
bool startXwaylandClients(ProgramRun& run, int count, const QString& geometry, const QString& log,
                          std::vector<std::unique_ptr<QProcess>>& clients);

// Ends the clients, each asked first and killed when it stays.
void endClients(std::vector<std::unique_ptr<QProcess>>& clients);

// Our windows as a scan sees them now, by id; the scan itself too when asked for.
using Frames = std::function<QHash<QUuid, Rect>(WindowAccess::Scan* scanOut)>;

// How many of the windows are within 2 points of their places.
int inPlace(const QHash<QUuid, Rect>& places, const QHash<QUuid, Rect>& now);

// The places of the windows that sit on the right monitor.
QHash<QUuid, Rect> onRight(const QHash<QUuid, Rect>& places, const Rect& rightArea);

// The windows of the right monitor, each moved onto the left one as near its place there as it fits.
QHash<QUuid, Rect> ontoLeft(const QHash<QUuid, Rect>& places, const Rect& leftArea, const Rect& rightArea);

// Moves windows and waits, following the program, until a scan finds them there. A window manager may
// pull a window away after our move (openbox those of a vanished monitor, when it gets round to it), so
// one not there yet is asked again every half second; false when they were not all there within 10 s.
bool moveUntilThere(ProgramRun& run, WindowAccess& mover, const Frames& frames,
                    const QHash<QUuid, Rect>& targets);

} // namespace quillamore
