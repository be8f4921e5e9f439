#include "placement/ApplyLayout.h"

#include "placement/WindowMatching.h"

#include <cmath>

namespace {

constexpr double tolerance = 2.0; // points; window managers round and decorate frames

QString ownerId(const Rect& frame, const QList<Display>& displays, const QString& fallback) {
    const std::optional<Display> owner = Display::owner(frame, displays);
    return owner ? owner->id : fallback;
}

} // namespace

bool close(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadFrame& readFrame, const MoveWindow& move) {
    RestoreResult result;
    result.total = int(layout.windows.size());

    QHash<QUuid, SavedWindow> liveById;
    liveById.reserve(live.size());
    for (const SavedWindow& window : live)
        liveById.insert(window.id, window);

    QHash<QUuid, QUuid> pairs;
    if (!undo)
        pairs = windowMatches(layout.windows, live);

    // a layout may repeat an id; each live window is still handled at most once per call
    QSet<QUuid> handled;
    handled.reserve(layout.windows.size());

    for (const SavedWindow& saved : layout.windows) {
        if (cancelled && cancelled())
            continue; // and so every later window: the token never comes back
        QUuid liveId = saved.id;
        if (!undo) {
            const auto pair = pairs.constFind(saved.id);
            if (pair == pairs.constEnd())
                continue;
            liveId = *pair;
        }
        const auto found = liveById.find(liveId);
        if (found == liveById.end() || found->app != saved.app || handled.contains(liveId))
            continue;
        const std::optional<Rect> destination = layout.destination(saved, displays);
        if (!destination)
            continue;
        handled.insert(liveId);
        const std::optional<Rect> current = readFrame(liveId);
        if (!current)
            continue;
        if (close(*current, *destination)) {
            result.placedIDs.insert(saved.id);
            continue;
        }

        SavedWindow before = *found;
        before.frame = *current;
        before.display = ownerId(*current, displays, found->display);

        const bool accepted = move(liveId, *destination);
        const std::optional<Rect> after = readFrame(liveId);
        if (!after) {
            // it may have moved all the same; keep a way back
            if (accepted)
                result.originals.append(before);
            continue;
        }
        // a window that did not budge needs no undo entry, but its record now holds the frame just read
        if (*after != *current)
            result.originals.append(before);
        SavedWindow moved = before;
        moved.frame = *after;
        moved.display = ownerId(*after, displays, before.display);
        *found = moved;
        if (close(*after, *destination))
            result.placedIDs.insert(saved.id);
    }

    result.observed.reserve(live.size());
    for (const SavedWindow& window : live)
        result.observed.append(liveById.value(window.id));
    return result;
}
