#include "placement/RestoreResult.h"

namespace quillamore {

QString RestoreResult::message() const {
    if (feedback)
        return *feedback;
    const qsizetype placed = placedIDs.size();
    if (placed == total)
        return QStringLiteral("%1 %2 in place.")
            .arg(total)
            .arg(placed == 1 ? QStringLiteral("window") : QStringLiteral("windows"));
    return QStringLiteral("%1 of %2 in place. Other windows were unavailable or resisted moving.")
        .arg(placed)
        .arg(total);
}

void RestoreResult::mergeRetry(const RestoreResult& retry) {
    // undo must return a window to where it stood before the first attempt, not the second
    QSet<QUuid> known;
    known.reserve(originals.size());
    for (const SavedWindow& window : std::as_const(originals))
        known.insert(window.id);
    for (const SavedWindow& window : retry.originals) {
        if (known.contains(window.id))
            continue;
        known.insert(window.id);
        originals.append(window);
    }
    placedIDs.unite(retry.placedIDs);
    observed = retry.observed;
}

} // namespace quillamore
