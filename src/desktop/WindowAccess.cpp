/*
 * Reads the windows of running applications and moves them, all through the accessibility
 * interface. scan() produces window records along with the handles that reach them, and the read,
 * move and restore methods find a window by looking its id up in those handles. m_known carries
 * ids from one scan to the next, so a window keeps its id for as long as its application still
 * lists it. restore() matches a layout against a scan, while place() makes its own scan and passes
 * a layout of one window through the same path. Throughout, an application that did not answer is
 * kept apart from a window that is gone.
 */
#include "desktop/WindowAccess.h"

#include "platform/Clock.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <algorithm>

namespace quillamore {

namespace {

// How long any request without a timeout of its own waits for an application that does not answer.
constexpr float globalMessagingTimeout = 0.35f;

// An empty function means the work cannot be cancelled.
bool isCancelled(const Cancelled& cancelled) {
    return cancelled && cancelled();
}

// The platform did not answer in time (or at all): the window's state is unknown, not absent.
bool unanswered(const ax::Reply& reply) {
    return reply.error == ax::Error::cannotComplete;
}

// A failed read and a value of another type both give an empty string, so a missing title or
// identifier does not keep a window out of the scan.
QString stringOrEmpty(const ax::Reply& reply) {
    const QString* value = std::get_if<QString>(&reply.value);
    return reply.ok() && value ? *value : QString();
}

} // namespace

WindowAccess::WindowAccess(Accessibility& accessibility, Workspace& workspace, Clock& clock)
    : m_accessibility(accessibility)
    , m_workspace(workspace)
    , m_clock(clock) {
    // Set before any read, so one silent application costs at most 0.35 seconds per request rather
    // than the platform's own default.
    m_accessibility.setGlobalMessagingTimeout(globalMessagingTimeout);
}

// Needs both position and size; a failure of either gives nothing. `unansweredRead` is written
// only when a read fails, so the caller must set it to false beforehand.
std::optional<Rect> WindowAccess::frame(const Element& element, bool* unansweredRead) {
    const ax::Reply position = m_accessibility.copyAttribute(element, ax::position);
    const ax::Value* positionValue = std::get_if<ax::Value>(&position.value);
    if (!position.ok() || !positionValue) {
        if (unansweredRead)
            *unansweredRead = unanswered(position);
        return std::nullopt;
    }
    const ax::Reply size = m_accessibility.copyAttribute(element, ax::size);
    const ax::Value* sizeValue = std::get_if<ax::Value>(&size.value);
    if (!size.ok() || !sizeValue) {
        if (unansweredRead)
            *unansweredRead = unanswered(size);
        return std::nullopt;
    }

    // The reply may hold a value of another kind, which counts as no frame although the
    // application did answer.
    const ax::Point* point = std::get_if<ax::Point>(&positionValue->data);
    const ax::Size* extent = std::get_if<ax::Size>(&sizeValue->data);
    if (!point || !extent)
        return std::nullopt;
    // NaN fails these too
    if (!(extent->width > 0) || !(extent->height > 0))
        return std::nullopt;
    return Rect{point->x, point->y, extent->width, extent->height};
}

// Walks the applications one by one, and within each its windows, checking for cancellation at
// both levels. A cancelled scan returns what it has gathered so far, without setting `failed`.
WindowAccess::Scan WindowAccess::scan(const QList<Display>& displays, const Cancelled& cancelled) {
    Scan result;

    const std::optional<QList<RunningApplication>> running = m_workspace.runningApplications();
    if (!running) {
        // every known id stays: the windows are surely still there
        result.failed = true;
        return result;
    }
    const qint32 ownPid = m_workspace.processIdentifier();
    QList<RunningApplication> candidates = *running;
    // Leaves out this program's own windows and applications that are not regular ones.
    candidates.removeIf([ownPid](const RunningApplication& application) {
        return application.processIdentifier == ownPid ||
               application.activationPolicy != RunningApplication::regular;
    });

    QSet<qint32> candidatePids;
    for (const RunningApplication& application : candidates)
        candidatePids.insert(application.processIdentifier);
    // Forgets processes that are no longer candidates. The system may give a process number to
    // another application later, which must not inherit these ids.
    m_known.removeIf([&](const auto& entry) { return !candidatePids.contains(entry.key()); });

    for (const RunningApplication& application : candidates) {
        if (isCancelled(cancelled))
            break;
        // Saved windows name their application by bundle identifier, so one without it could not
        // be recorded.
        if (!application.bundleIdentifier)
            continue;
        const QString& app = *application.bundleIdentifier;
        const qint32 pid = application.processIdentifier;

        const ax::Reply windowsReply =
            m_accessibility.copyAttribute(m_accessibility.applicationElement(pid), ax::windows);
        const QList<Element>* elements = std::get_if<QList<Element>>(&windowsReply.value);
        if (!windowsReply.ok() || !elements) {
            // its windows are unknown, not absent: keep its ids for the next scan
            result.failedApps.insert(app);
            // Skipping the rest also skips the update of m_known, which is what keeps the ids.
            continue;
        }

        // Empty for a process seen for the first time, so all its windows get new ids.
        const QList<QPair<Element, QUuid>> previous = m_known.value(pid);
        QList<QPair<Element, QUuid>> seen;
        for (const Element& window : *elements) {
            if (isCancelled(cancelled))
                break;
            QUuid id;
            // Handles are compared by equality with those of the last scan; this is the only link
            // between a window and its earlier id.
            for (const auto& [element, knownId] : previous)
                if (element == window) {
                    id = knownId;
                    break;
                }
            if (id.isNull())
                id = QUuid::createUuid();
            // before the filters, so a window skipped now keeps its id for later scans
            seen.append({window, id});

            // A window that did not answer in time is not gone: its application counts as unread, so the
            // window keeps its last known place.
            const ax::Reply subrole = m_accessibility.copyAttribute(window, ax::subrole);
            const QString* subroleText = std::get_if<QString>(&subrole.value);
            // Only standard windows are recorded. Another subrole is a plain skip, whereas a
            // missing answer marks the whole application as unread.
            if (!subrole.ok() || !subroleText || *subroleText != ax::standardWindow) {
                if (unanswered(subrole))
                    result.failedApps.insert(app);
                continue;
            }
            // Minimized, full-screen and other workspaces' windows are kept with their state: the window
            // manager moves them off a monitor that goes away as it does every other window.
            const ax::Reply stateReply = m_accessibility.copyAttribute(window, ax::windowState);
            // Only a missing answer skips the window here; after another error it is recorded with
            // a default state below.
            if (unanswered(stateReply)) {
                result.failedApps.insert(app);
                continue;
            }
            const WindowState* stateValue = std::get_if<WindowState>(&stateReply.value);
            const WindowState state = stateReply.ok() && stateValue ? *stateValue : WindowState{};
            bool frameUnanswered = false;
            const std::optional<Rect> windowFrame = frame(window, &frameUnanswered);
            if (!windowFrame) {
                if (frameUnanswered)
                    result.failedApps.insert(app);
                continue;
            }
            // The display is worked out from the frame, and a window that belongs to none of the
            // given displays is left out.
            const std::optional<Display> owner = Display::owner(*windowFrame, displays);
            if (!owner)
                continue;
            const QString identifier = stringOrEmpty(m_accessibility.copyAttribute(window, ax::identifier));
            const QString title = stringOrEmpty(m_accessibility.copyAttribute(window, ax::title));

            // Record and handle are added together under one id, so every window in the result can
            // be reached through `handles`.
            result.windows.append(SavedWindow{id, app, identifier, title, owner->id, *windowFrame, state});
            result.handles.insert(id, window);
        }
        // a cut-short walk would forget the ids of the windows it did not reach
        if (isCancelled(cancelled))
            break;
        // Replaces the whole list for the process, so ids of closed windows drop out. If the last
        // scan knew A and B and this one saw B and C, B keeps its id, C has a new one and A is
        // forgotten.
        m_known.insert(pid, seen);
    }
    return result;
}

// An id that is not in the handles and a frame that cannot be read both give nothing; the caller
// cannot tell them apart.
std::optional<Rect> WindowAccess::readFrame(const QHash<QUuid, Element>& handles, const QUuid& id) {
    const auto found = handles.constFind(id);
    if (found == handles.constEnd())
        return std::nullopt;
    return frame(*found);
}

// The frame is required and the state is optional, so it reads the frame first and gives up
// without it.
std::optional<Standing> WindowAccess::readWindow(const QHash<QUuid, Element>& handles, const QUuid& id) {
    const auto found = handles.constFind(id);
    if (found == handles.constEnd())
        return std::nullopt;
    const std::optional<Rect> windowFrame = frame(*found);
    if (!windowFrame)
        return std::nullopt;
    // a state that cannot be read is no reason to lose the frame: the window counts as a plain one
    const ax::Reply state = m_accessibility.copyAttribute(*found, ax::windowState);
    const WindowState* value = std::get_if<WindowState>(&state.value);
    return Standing{*windowFrame, state.ok() && value ? *value : WindowState{}};
}

// Sends all moves as one batch and returns one flag per move, in the order of `moves`. A window
// without a handle is not asked for and stays false.
QList<bool> WindowAccess::move(const QHash<QUuid, Element>& handles, const QList<MoveRequest>& moves) {
    QList<bool> accepted(moves.size(), false);
    QList<FrameRequest> requests;
    QList<qsizetype> asked; // the move each request stands for
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const auto found = handles.constFind(moves[i].id);
        if (found == handles.constEnd())
            continue;
        requests.append(FrameRequest{*found, moves[i].frame, moves[i].state});
        asked.append(i);
    }
    if (requests.isEmpty())
        return accepted;
    const QList<ax::Error> answers = m_accessibility.setFrames(requests);
    // Answers follow the order of the requests, so `asked` leads back to the move. With three
    // moves and no handle for the second, `asked` is 0 and 2, and the second answer lands in
    // accepted[2]. If fewer answers come back, the moves without one stay false.
    for (qsizetype r = 0; r < asked.size() && r < answers.size(); ++r)
        accepted[asked[r]] = answers[r] == ax::Error::success;
    return accepted;
}

bool WindowAccess::move(const QHash<QUuid, Element>& handles, const QUuid& id, const Rect& target) {
    const auto found = handles.constFind(id);
    if (found == handles.constEnd())
        return false;
    // Passes no state, so the request speaks only of the frame.
    return m_accessibility.setFrames({FrameRequest{*found, target, std::nullopt}}).value(0) ==
           ax::Error::success;
}

// Must get the scan whose ids and handles belong together; the two callbacks reach live windows
// through it while applyLayout decides what goes where.
RestoreResult WindowAccess::restore(const Layout& layout, const QList<Display>& displays, const Scan& scan,
                                    bool exactOnly, const Cancelled& cancelled) {
    const QHash<QUuid, Element>& handles = scan.handles;
    RestoreResult result = applyLayout(
        layout, displays, scan.windows, exactOnly, cancelled,
        [&](const QUuid& id) { return readWindow(handles, id); },
        [&](const QList<MoveRequest>& moves) { return move(handles, moves); });
    // Replaces whatever feedback applyLayout gave, since an unreadable application list explains
    // more than windows without a match.
    if (scan.failed)
        result.feedback = unreadable();
    // unmatched because its application did not answer, not because it is gone
    for (WindowOutcome& outcome : result.outcomes)
        if (outcome.reason == WindowOutcome::Reason::noMatch &&
            (scan.failed || scan.failedApps.contains(outcome.app)))
            outcome.reason = WindowOutcome::Reason::appUnread;
    return result;
}

RestoreResult WindowAccess::place(const FocusedWindow& focused, const Display& target, const QString& name,
                                  const QList<Display>& displays, const Cancelled& cancelled) {
    // The focused window is known only by its handle, so a fresh scan supplies its id, current
    // frame and state.
    const Scan current = scan(displays, cancelled);
    if (current.failed) {
        RestoreResult result;
        result.total = 1;
        result.feedback = unreadable();
        return result;
    }

    const auto notFound = [] {
        RestoreResult result;
        result.total = 1;
        result.feedback = QCoreApplication::translate("WindowAccess",
                                                      "The selected window is no longer available to move.");
        return result;
    };

    QUuid liveId;
    // The handles are keyed by id, so finding the id of a handle means walking them. A window the
    // scan skipped, or did not reach before it was cancelled, is reported as not found.
    for (auto it = current.handles.constBegin(); it != current.handles.constEnd(); ++it)
        if (it.value() == focused.element) {
            liveId = it.key();
            break;
        }
    if (liveId.isNull())
        return notFound();

    const auto window = std::find_if(current.windows.cbegin(), current.windows.cend(),
                                     [&](const SavedWindow& w) { return w.id == liveId; });
    // minimized since the menu opened: the user no longer sees it to move
    if (window == current.windows.cend() || window->state.minimized)
        return notFound();
    // The display the window is on now is needed to carry its position over to the target.
    const auto source = std::find_if(displays.cbegin(), displays.cend(),
                                     [&](const Display& d) { return d.id == window->display; });
    if (source == displays.cend())
        return notFound();

    // The copy keeps the live id, application and title; only the frame and display change.
    SavedWindow moved = *window;
    // a maximized or full-screen window stays so, filling the other display
    moved.frame = target.fitting(target.placing(window->frame, *source), window->state);
    moved.display = target.id;
    // A layout of one window lets restore() do the move, with the same reads and outcomes as a
    // full restore.
    const Layout layout{m_clock.now(), displays, {moved}};

    // Reuses the scan made above, whose ids the layout carries, and asks for exact matches only so
    // that no similar window is moved instead.
    RestoreResult result = restore(layout, displays, current, true, cancelled);
    // The wording changes only when the window was placed; otherwise the feedback from restore()
    // stands. Both names are filled in by one arg() call, so a "%2" inside an application's name
    // is left as it is.
    if (result.placedIDs.size() == 1)
        result.feedback = source->id == target.id
                              ? QCoreApplication::translate("WindowAccess", "Already on %1.").arg(name)
                              : QCoreApplication::translate("WindowAccess", "Moved %1 window to %2.")
                                    .arg(focused.appName, name);
    return result;
}

} // namespace quillamore
