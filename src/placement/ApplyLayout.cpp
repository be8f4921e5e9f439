#include "placement/ApplyLayout.h"

#include "placement/WindowMatching.h"

#include <cmath>
#include <vector>

namespace quillamore {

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
    const QList<SavedWindow>& windows = layout.windows;
    RestoreResult result;
    result.total = int(windows.size());
    result.placedIDs.reserve(windows.size());
    // every live window as it stands; shared with the input until the first window is read back, then
    // copied once, and from then on a record is replaced in place
    result.observed = live;

    // For each saved window, the position of its live window in live (-1: none). Positions rather than
    // ids, so the loop below reaches the live record directly instead of through lookups by id.
    std::vector<qsizetype> liveFor;
    if (undo) {
        // ids are unique in a scan; should one repeat, the later window answers for it, as in matching
        QHash<QUuid, qsizetype> liveIndex;
        liveIndex.reserve(live.size());
        for (qsizetype i = 0; i < live.size(); ++i)
            liveIndex.insert(live[i].id, i);
        liveFor.reserve(size_t(windows.size()));
        for (const SavedWindow& saved : windows)
            liveFor.push_back(liveIndex.value(saved.id, -1));
    } else {
        liveFor = windowMatchIndices(windows, live);
    }

    // a layout may repeat an id; each live window is still handled at most once per call
    std::vector<char> handled(size_t(live.size()), 0);

    for (qsizetype s = 0; s < windows.size(); ++s) {
        if (cancelled && cancelled())
            continue; // and so every later window: a stopped token stays stopped
        const qsizetype index = liveFor[size_t(s)];
        if (index < 0)
            continue;
        const SavedWindow& saved = windows[s];
        const SavedWindow& window = live[index];
        if (window.app != saved.app || handled[size_t(index)])
            continue;
        const std::optional<Rect> destination = layout.destination(saved, displays);
        if (!destination)
            continue;
        handled[size_t(index)] = 1;
        const QUuid& liveId = window.id;
        const std::optional<Rect> current = readFrame(liveId);
        if (!current)
            continue;
        if (close(*current, *destination)) {
            result.placedIDs.insert(saved.id);
            continue;
        }

        SavedWindow before = window;
        before.frame = *current;
        before.display = ownerId(*current, displays, before.display);

        const bool accepted = move(liveId, *destination);
        const std::optional<Rect> after = readFrame(liveId);
        if (!after) {
            // it may have moved all the same; keep a way back
            if (accepted)
                result.originals.append(std::move(before));
            continue;
        }
        // a window that did not budge needs no undo entry, but its record now holds the frame just read
        if (*after != *current)
            result.originals.append(before);
        SavedWindow& moved = result.observed[index];
        moved = std::move(before);
        moved.display = ownerId(*after, displays, moved.display);
        moved.frame = *after;
        if (close(*after, *destination))
            result.placedIDs.insert(saved.id);
    }
    return result;
}

} // namespace quillamore
