#pragma once

#include "model/SavedWindow.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quillamore {

// What became of one saved window in a placement run, for the log only: users see message().
struct WindowOutcome {
    enum class Reason {
        moved,          // moved and read back where it belongs
        alreadyInPlace, // read where it belongs; not moved
        refused,        // the window manager refused the move
        resisted,       // the move was accepted, but the window stands elsewhere
        unreadable,     // its frame could not be read
        noMatch,        // no live window matched it
        appUnread,      // its application's windows could not be read this time
        noDestination,  // its display is not connected and nothing stands in for it
        cancelled,      // the run stopped before reaching it
    };

    QUuid savedId;
    QString app;
    Reason reason = Reason::noMatch;
    QString display; // where it was to go, when known
    std::optional<Rect> destination;
    WindowState state = {};          // the state it was to take
    std::optional<Rect> landed = {}; // where it was read after the move

    bool placed() const { return reason == Reason::moved || reason == Reason::alreadyInPlace; }
    // One line naming the window by application and a short id, never by title, and its display by what
    // `displayName` makes of the display id (the id itself without one). The state it was to take follows
    // its destination when it is more than a frame.
    QString describe(const std::function<QString(const QString& displayId)>& displayName = {}) const;

    friend bool operator==(const WindowOutcome&, const WindowOutcome&) = default;
};

// What one placement run did: which saved windows ended in place, how moved windows stood before (for
// undo), and where every live window is afterwards.
struct RestoreResult {
    QSet<QUuid> placedIDs;
    QList<SavedWindow> originals;
    QList<SavedWindow> observed;
    int total = 0;
    std::optional<QString> feedback;
    QList<WindowOutcome> outcomes; // one per saved window, in the layout's order

    QString message() const;
    // Folds a second attempt into this one; the first attempt's originals win, and its outcomes for the
    // windows it placed.
    void mergeRetry(const RestoreResult& retry);

    friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
};

} // namespace quillamore
