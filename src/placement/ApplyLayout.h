#pragma once

#include "model/Layout.h"
#include "placement/RestoreResult.h"

#include <functional>

namespace quillamore {

using Cancelled = std::function<bool()>;

// Where a live window stands: its frame and its state.
struct Standing {
    Rect frame;
    WindowState state;
    friend bool operator==(const Standing&, const Standing&) = default;
};

// A window to put at a frame in a state.
struct MoveRequest {
    QUuid id; // live id
    Rect frame;
    WindowState state;
    friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

using ReadWindow = std::function<std::optional<Standing>(const QUuid& liveId)>;
using MoveWindow = std::function<bool(const MoveRequest& move)>;
// Several moves asked for together; whether each was accepted, in order.
using MoveWindows = std::function<QList<bool>(const QList<MoveRequest>& moves)>;

// Within 2 points in x, y, width and height.
bool close(const Rect& a, const Rect& b);

// The state a saved window is put back in, given how its live window stands. A restore never shows a
// minimized window (that would focus it), except to undo its own minimizing; a window saved without a
// workspace stays on the one it is on.
WindowState wantedState(const WindowState& saved, const WindowState& live, bool undo);
// Whether a live window stands as asked: the state exactly, the frame within 2 points.
bool standsAt(const Standing& live, const Rect& frame, const WindowState& state);

// Puts the live windows where and as the layout says they belong, through the two callbacks: every
// window is read, the ones not yet in place are moved together, then read again.
RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadWindow& read, const MoveWindows& moveAll);
// The same with one move at a time.
RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadWindow& read, const MoveWindow& move);

} // namespace quillamore
