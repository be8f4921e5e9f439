#pragma once

#include "model/Layout.h"
#include "placement/RestoreResult.h"

#include <functional>

namespace quillamore {

using Cancelled = std::function<bool()>;
using ReadFrame = std::function<std::optional<Rect>(const QUuid& liveId)>;
using MoveWindow = std::function<bool(const QUuid& liveId, const Rect& target)>;
// Several moves asked for together; whether each was accepted, in order.
using MoveWindows = std::function<QList<bool>(const QList<std::pair<QUuid, Rect>>& moves)>;

// Within 2 points in x, y, width and height.
bool close(const Rect& a, const Rect& b);

// Puts the live windows where the layout says they belong, through the two callbacks: every window is
// read, the ones not yet in place are moved together, then read again.
RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadFrame& readFrame, const MoveWindows& moveAll);
// The same with one move at a time.
RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadFrame& readFrame, const MoveWindow& move);

} // namespace quillamore
