/*
 * Turns the outcome of a placement run into text and folds a second run into the first. A single
 * window's line is built from the inside out: its state becomes a phrase, the reason picks a
 * sentence around that phrase and the destination, and the application and short id go in front.
 * That line is fixed English for the log, while the summary for users goes through translation.
 * Merging changes the result in place, so a summary asked for afterwards counts both runs.
 */
#include "placement/RestoreResult.h"

#include <QCoreApplication>
#include <QHash>

namespace quillamore {

namespace {

// Supplies tr() under the context "RestoreResult"; translations are looked up by that name, so
// changing it loses them.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(RestoreResult)
};

QString rect(const Rect& r) {
    return QStringLiteral("(%1, %2, %3×%4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

// Short, for the end of a line; nothing for a window that is only a frame on the first workspace, where
// most windows are.
QString stateText(const WindowState& state) {
    // Full screen hides maximizing, while minimized is added to either: a minimized, maximized
    // window gives "maximized, minimized".
    QStringList parts;
    if (state.fullScreen)
        parts.append(QStringLiteral("full-screen"));
    else if (state.maximizedVertically && state.maximizedHorizontally)
        parts.append(QStringLiteral("maximized"));
    else if (state.maximizedVertically)
        parts.append(QStringLiteral("maximized vertically"));
    else if (state.maximizedHorizontally)
        parts.append(QStringLiteral("maximized horizontally"));
    if (state.minimized)
        parts.append(QStringLiteral("minimized"));
    // Sticky hides the workspace number. Workspaces count from 0 but are shown from 1, so a stored
    // 2 reads "on workspace 3".
    if (state.sticky)
        parts.append(QStringLiteral("on all workspaces"));
    else if (state.workspace && *state.workspace > 0)
        parts.append(QStringLiteral("on workspace %1").arg(*state.workspace + 1));
    return parts.join(QStringLiteral(", "));
}

QString reasonText(const WindowOutcome& outcome, const QString& display) {
    using Reason = WindowOutcome::Reason;
    const QString state = stateText(outcome.state);
    // Both fragments bring their own leading separator and are empty when there is nothing to say,
    // so the cases below can append them unconditionally.
    const QString stateAfter = state.isEmpty() ? QString() : QStringLiteral(", ") + state;
    const QString to =
        outcome.destination
            ? QStringLiteral(" to %1 %2%3").arg(display, rect(*outcome.destination), stateAfter)
            : QString();
    switch (outcome.reason) {
    case Reason::moved:
        return QStringLiteral("moved") + to;
    case Reason::alreadyInPlace:
        return QStringLiteral("already in place on ") + display + stateAfter;
    case Reason::refused:
        return QStringLiteral("skipped: the window manager refused the move") + to;
    case Reason::resisted:
        return QStringLiteral("skipped: asked to move") + to + QStringLiteral(", stands at ") +
               (outcome.landed ? rect(*outcome.landed) : QStringLiteral("an unknown place"));
    case Reason::unreadable:
        return QStringLiteral("skipped: its frame could not be read");
    case Reason::noMatch:
        return QStringLiteral("skipped: not found, no live window matched");
    case Reason::appUnread:
        return QStringLiteral("skipped: its application's windows could not be read");
    case Reason::noDestination:
        return QStringLiteral("skipped: no destination display for ") + display;
    case Reason::cancelled:
        return QStringLiteral("skipped: the run was stopped");
    }
    return {};
}

} // namespace

QString WindowOutcome::describe(const std::function<QString(const QString&)>& displayName) const {
    // a title may be private; the application and the start of the id tell windows apart well enough
    return QStringLiteral("%1 #%2: %3")
        .arg(app, savedId.toString(QUuid::WithoutBraces).left(8),
             reasonText(*this, displayName ? displayName(display) : display));
}

QString RestoreResult::message() const {
    if (feedback)
        return *feedback;
    const qsizetype placed = placedIDs.size();
    // placedIDs is a set of saved ids, so placing the same id in both runs counts once.
    if (placed == total)
        return Text::tr("%n window(s) in place.", nullptr, int(total));
    return Text::tr("%1 of %2 in place. Other windows were unavailable or resisted moving.")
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
        // Recorded here too, so an id repeated within the retry keeps its first entry.
        known.insert(window.id);
        originals.append(window);
    }
    // A union never drops an id: with 3 of 5 placed first and one other by the retry, message()
    // reports 4 of 5.
    placedIDs.unite(retry.placedIDs);
    QHash<QUuid, WindowOutcome> later;
    for (const WindowOutcome& outcome : retry.outcomes)
        later.insert(outcome.savedId, outcome);
    // An outcome is replaced only if its window was not yet placed and the retry reports on it;
    // order and count stay as they were.
    for (WindowOutcome& outcome : outcomes) {
        const auto found = later.constFind(outcome.savedId);
        if (!outcome.placed() && found != later.cend())
            outcome = *found;
    }
    observed = retry.observed;
}

} // namespace quillamore
