#pragma once

#include "desktop/FocusedWindow.h"
#include "model/Layout.h"
#include "placement/ApplyLayout.h"
#include "platform/Accessibility.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace quillamore {

class Clock;
class Workspace;

// Reads and moves other applications' windows. Used only on the controller's worker queue, which is
// what keeps the id cache consistent.
class WindowAccess {
public:
    struct Scan {
        QList<SavedWindow> windows;
        QHash<QUuid, Element> handles;
        QSet<QString> failedApps;
        // The list of applications could not be read: nothing is known of the desk, not an empty one.
        bool failed = false;
    };

    // What a run says when the windows could not be read at all.
    static QString unreadable() {
        return QCoreApplication::translate("WindowAccess",
                                           "The windows could not be read just now. Try again in a moment.");
    }

    // Sets the global messaging timeout to 0.35 seconds.
    WindowAccess(Accessibility& accessibility, Workspace& workspace, Clock& clock);

    Scan scan(const QList<Display>& displays, const Cancelled& cancelled);
    RestoreResult restore(const Layout& layout, const QList<Display>& displays, const Scan& scan,
                          bool exactOnly, const Cancelled& cancelled);
    RestoreResult place(const FocusedWindow& focused, const Display& target, const QString& name,
                        const QList<Display>& displays, const Cancelled& cancelled);

    // The read and move steps of a placement run, over the handles of a scan of the same run. The moves
    // are asked for together; each answer says whether the platform took the request, not where the
    // window went.
    std::optional<Rect> readFrame(const QHash<QUuid, Element>& handles, const QUuid& id);
    std::optional<Standing> readWindow(const QHash<QUuid, Element>& handles, const QUuid& id);
    QList<bool> move(const QHash<QUuid, Element>& handles, const QList<MoveRequest>& moves);
    // A plain move: the window stands at the frame, out of a maximized or full-screen state.
    bool move(const QHash<QUuid, Element>& handles, const QUuid& id, const Rect& target);

private:
    // `unanswered` is set when the read failed for want of an answer rather than for the window's sake.
    std::optional<Rect> frame(const Element& element, bool* unanswered = nullptr);

    Accessibility& m_accessibility;
    Workspace& m_workspace;
    Clock& m_clock;
    // Per process: every window element of the last complete walk, in order, with the id it was given.
    QHash<qint32, QList<QPair<Element, QUuid>>> m_known;
};

} // namespace quillamore
