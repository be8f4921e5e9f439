#include "WindowMoves.h"

#include "placement/ApplyLayout.h"

#include <algorithm>
#include <chrono>

namespace quillamore {

int inPlace(const QHash<QUuid, Rect>& places, const QHash<QUuid, Rect>& now) {
    int placed = 0;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
            ++placed;
    return placed;
}

QHash<QUuid, Rect> onRight(const QHash<QUuid, Rect>& places, const Rect& rightArea) {
    QHash<QUuid, Rect> right;
    for (auto it = places.cbegin(); it != places.cend(); ++it)
        if (it.value().x + it.value().width / 2 >= rightArea.x)
            right.insert(it.key(), it.value());
    return right;
}

QHash<QUuid, Rect> ontoLeft(const QHash<QUuid, Rect>& places, const Rect& leftArea, const Rect& rightArea) {
    QHash<QUuid, Rect> moved;
    const QHash<QUuid, Rect> right = onRight(places, rightArea);
    for (auto it = right.cbegin(); it != right.cend(); ++it) {
        const Rect& r = it.value();
        moved.insert(it.key(),
                     Rect{std::clamp(r.x - rightArea.x, 0.0, leftArea.width - r.width),
                          std::clamp(r.y, leftArea.y, leftArea.maxY() - r.height), r.width, r.height});
    }
    return moved;
}

bool moveUntilThere(ProgramRun& run, WindowAccess& mover, const Frames& frames,
                    const QHash<QUuid, Rect>& targets) {
    auto lastAsked = BenchClock::now() - std::chrono::seconds(1);
    return run.waitUntil(
        [&] {
            WindowAccess::Scan scan;
            const QHash<QUuid, Rect> now = frames(&scan);
            QHash<QUuid, WindowState> states;
            for (const SavedWindow& window : scan.windows)
                states.insert(window.id, window.state);
            const bool ask = BenchClock::now() - lastAsked >= std::chrono::milliseconds(500);
            // all asked for together, as the program asks: one at a time, a thousand windows take longer
            // than the wait
            QList<MoveRequest> moves;
            for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                if (now.contains(it.key()) && close(now.value(it.key()), it.value()))
                    continue;
                moves.append(MoveRequest{it.key(), it.value(), states.value(it.key())});
            }
            if (ask && !moves.isEmpty()) {
                mover.move(scan.handles, moves);
                lastAsked = BenchClock::now();
            }
            return moves.isEmpty();
        },
        20000);
}

} // namespace quillamore
