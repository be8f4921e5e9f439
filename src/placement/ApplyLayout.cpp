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

WindowState wantedState(const WindowState& saved, const WindowState& live, bool undo) {
    WindowState wanted = saved;
    if (live.minimized && !saved.minimized && !undo)
        wanted.minimized = true;
    if (!saved.sticky && !saved.workspace) {
        wanted.sticky = live.sticky;
        wanted.workspace = live.workspace;
    }
    return wanted;
}

bool standsAt(const Standing& live, const Rect& frame, const WindowState& state) {
    return live.state == state && close(live.frame, frame);
}

namespace {

// `together`: every move is asked for once all windows are read; otherwise each window is read, moved
// and read again before the next.
RestoreResult place(const Layout& layout, const QList<Display>& displays, const QList<SavedWindow>& live,
                    bool undo, const Cancelled& cancelled, const ReadWindow& read, const MoveWindows& moveAll,
                    bool together) {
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

    // The windows to move: asking for every move before waiting for any lets the window manager apply
    // them one after another without a round trip each.
    struct Move {
        QUuid savedId;
        qsizetype index = 0; // in live
        Standing current;
        Rect destination;
        WindowState state;
        qsizetype outcome = 0; // in result.outcomes
    };
    std::vector<Move> moves;
    // Asks for the waiting moves, then reads where each window went.
    const auto flush = [&] {
        QList<MoveRequest> requests;
        requests.reserve(qsizetype(moves.size()));
        for (const Move& m : moves)
            requests.append(MoveRequest{live[m.index].id, m.destination, m.state});
        const QList<bool> accepted = moveAll(requests);
        for (size_t i = 0; i < moves.size(); ++i) {
            const Move& m = moves[i];
            const SavedWindow& window = live[m.index];
            SavedWindow before = window;
            before.frame = m.current.frame;
            before.state = m.current.state;
            before.display = ownerId(m.current.frame, displays, before.display);

            WindowOutcome& outcome = result.outcomes[m.outcome];
            const bool wasAccepted = accepted.value(qsizetype(i));
            const std::optional<Standing> after = read(window.id);
            if (!after) {
                outcome.reason =
                    wasAccepted ? WindowOutcome::Reason::unreadable : WindowOutcome::Reason::refused;
                // it may have moved all the same; keep a way back
                if (wasAccepted)
                    result.originals.append(std::move(before));
                continue;
            }
            outcome.landed = after->frame;
            // a window that did not budge needs no undo entry, but its record now holds what was just read
            if (*after != m.current)
                result.originals.append(before);
            SavedWindow& moved = result.observed[m.index];
            moved = std::move(before);
            moved.display = ownerId(after->frame, displays, moved.display);
            moved.frame = after->frame;
            moved.state = after->state;
            if (standsAt(*after, m.destination, m.state)) {
                result.placedIDs.insert(m.savedId);
                outcome.reason = WindowOutcome::Reason::moved;
            } else {
                outcome.reason =
                    wasAccepted ? WindowOutcome::Reason::resisted : WindowOutcome::Reason::refused;
            }
        }
        moves.clear();
    };
    result.outcomes.reserve(windows.size());
    for (qsizetype s = 0; s < windows.size(); ++s) {
        const SavedWindow& saved = windows[s];
        WindowOutcome& outcome = result.outcomes.emplaceBack();
        outcome.savedId = saved.id;
        outcome.app = saved.app;
        outcome.display = saved.display;
        if (cancelled && cancelled()) {
            outcome.reason = WindowOutcome::Reason::cancelled;
            continue; // and so every later window: a stopped token stays stopped
        }
        const qsizetype index = liveFor[size_t(s)];
        if (index < 0)
            continue;
        const SavedWindow& window = live[index];
        if (window.app != saved.app || handled[size_t(index)])
            continue;
        const std::optional<Rect> destination = layout.destination(saved, displays);
        if (!destination) {
            outcome.reason = WindowOutcome::Reason::noDestination;
            continue;
        }
        outcome.destination = destination;
        handled[size_t(index)] = 1;
        const QUuid& liveId = window.id;
        const std::optional<Standing> current = read(liveId);
        if (!current) {
            outcome.reason = WindowOutcome::Reason::unreadable;
            continue;
        }
        const WindowState state = wantedState(saved.state, current->state, undo);
        outcome.state = state;
        if (standsAt(*current, *destination, state)) {
            outcome.reason = WindowOutcome::Reason::alreadyInPlace;
            result.placedIDs.insert(saved.id);
            continue;
        }

        moves.push_back(Move{saved.id, index, *current, *destination, state, result.outcomes.size() - 1});
        if (!together)
            flush();
    }
    // a stopped token moves nothing more
    if (!moves.empty() && !(cancelled && cancelled()))
        flush();
    for (const Move& m : moves)
        result.outcomes[m.outcome].reason = WindowOutcome::Reason::cancelled;
    return result;
}

} // namespace

RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadWindow& read, const MoveWindows& moveAll) {
    return place(layout, displays, live, undo, cancelled, read, moveAll, true);
}

RestoreResult applyLayout(const Layout& layout, const QList<Display>& displays,
                          const QList<SavedWindow>& live, bool undo, const Cancelled& cancelled,
                          const ReadWindow& read, const MoveWindow& move) {
    const MoveWindows one = [&](const QList<MoveRequest>& moves) {
        QList<bool> accepted;
        for (const MoveRequest& request : moves)
            accepted.append(move(request));
        return accepted;
    };
    return place(layout, displays, live, undo, cancelled, read, one, false);
}

} // namespace quillamore
