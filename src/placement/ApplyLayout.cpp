#include "placement/ApplyLayout.h"

#include "placement/WindowMatching.h"

#include <cmath>
#include <vector>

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
    // every live window as it stands; a record is replaced once its window has been read back
    result.observed = live;

    // ids are unique in a scan; should one repeat, the later window answers for it, as in matching
    QHash<QUuid, qsizetype> liveIndex;
    liveIndex.reserve(live.size());
    for (qsizetype i = 0; i < live.size(); ++i)
        liveIndex.insert(live[i].id, i);

    QHash<QUuid, QUuid> pairs;
    if (!undo)
        pairs = windowMatches(layout.windows, live);

    // a layout may repeat an id; each live window is still handled at most once per call
    std::vector<bool> handled(size_t(live.size()), false);

    for (const SavedWindow& saved : layout.windows) {
        if (cancelled && cancelled())
            continue; // and so every later window: a stopped token stays stopped
        QUuid liveId = saved.id;
        if (!undo) {
            const auto pair = pairs.constFind(saved.id);
            if (pair == pairs.constEnd())
                continue;
            liveId = *pair;
        }
        const auto found = liveIndex.constFind(liveId);
        if (found == liveIndex.constEnd())
            continue;
        const qsizetype index = *found;
        if (live[index].app != saved.app || handled[size_t(index)])
            continue;
        const std::optional<Rect> destination = layout.destination(saved, displays);
        if (!destination)
            continue;
        handled[size_t(index)] = true;
        const std::optional<Rect> current = readFrame(liveId);
        if (!current)
            continue;
        if (close(*current, *destination)) {
            result.placedIDs.insert(saved.id);
            continue;
        }

        SavedWindow before = live[index];
        before.frame = *current;
        before.display = ownerId(*current, displays, before.display);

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
        result.observed[index] = moved;
        if (close(*after, *destination))
            result.placedIDs.insert(saved.id);
    }
    return result;
}
