/*
 * Moves windows to a layout on the worker and publishes the outcome on the main thread. apply
 * checks the setup and wraps scan, restore and a possible retry into an operation;
 * performPlacement refuses it or starts it under a new token. The result comes back through the
 * relay to finishPlacement. m_token names the current run: invalidate stops and clears it, so a
 * late result no longer matches and is ignored.
 */
#include "controller/ControllerPrivate.h"
#include "controller/Logging.h"
#include "desktop/WindowAccess.h"

namespace quillamore {

// automaticRestore only permits the second attempt. undo also decides whether finishPlacement
// treats the layout as the undo data being used up.
void Controller::apply(const Layout& layout, bool automaticRestore, bool undo) {
    Batch batch(*this);
    // a layout is only put back, or undone, on the setup it belongs to
    if (Display::key(layout.displays) != Display::key(m_displays)) {
        const QStringList setups = logNames::setups({layout.displays, m_displays}, m_profiles);
        qCDebug(logRestore).noquote()
            << "not placing: the layout belongs to" << setups[0] << "while" << setups[1] << "is connected";
        return;
    }
    // Copied out so that the operation, which runs on the worker, needs no access to the
    // controller.
    Clock* clock = m_services.clock;
    performPlacement(undo ? std::optional<Layout>(layout) : std::nullopt,
                     [layout, automaticRestore, undo,
                      clock](WindowAccess& access, const QList<Display>& displays, const WorkToken& token) {
                         const Cancelled cancelled = [&token] { return token.stopped(); };
                         const WindowAccess::Scan first = access.scan(displays, cancelled);
                         RestoreResult result = access.restore(layout, displays, first, undo, cancelled);
                         // For example, an automatic restore with 8 of 10 windows in place goes on
                         // to the retry, while a manual one returns here with its 8.
                         if (!automaticRestore || result.placedIDs.size() >= result.total || token.stopped())
                             return result;
                         // some windows are still being created or resisted; give them one more chance,
                         // pausing in short steps so a cancel ends the pause early
                         constexpr int steps = 15;
                         // Fifteen naps add up to about retryDelay, and a stop is noticed within a
                         // fifteenth of it.
                         for (int step = 0; step < steps && !token.stopped(); ++step)
                             clock->sleep(retryDelay / steps);
                         if (token.stopped())
                             return result;
                         // Scans again, since windows created during the pause are not in the
                         // first scan.
                         RestoreResult second = access.restore(
                             layout, displays, access.scan(displays, cancelled), false, cancelled);
                         // a first attempt that could read nothing moved nothing: the second tells it all
                         if (first.failed)
                             return second;
                         result.mergeRetry(second);
                         return result;
                     });
}

void Controller::performPlacement(const std::optional<Layout>& undoing, PlacementOperation operation) {
    Batch batch(*this);
    // the platform is read only once the cheaper checks passed
    const char* refusal = !m_trusted                      ? "no window access"
                          : m_acting                      ? "another run is in progress"
                          : m_suspended                   ? "suspended"
                          : inactiveSession()             ? "the session is inactive"
                          : m_displays != knownDisplays() ? "the displays are changing"
                                                          : nullptr;
    if (refusal) {
        qCDebug(logRestore) << "not placing:" << refusal;
        return;
    }
    // a sample in progress gives way; every other run set acting and was refused above
    invalidate();
    // This run replaces any pending automatic restore, so automaticStep will not start that one
    // afterwards. The samples go too, as they show the windows before the move.
    publish(m_waiting, false);
    m_recovery.expected.clear();
    m_samples = {};

    // Shared, because invalidate may reset m_token while the worker is still polling this token.
    auto token = std::make_shared<WorkToken>();
    m_token = token;
    // A copy for the worker, as m_displays can change during the run; endRun later compares it
    // with the displays then known.
    const QList<Display> snapshot = m_displays;
    publish(m_acting, true);

    // The worker only passes `this` along to the posted call and does not use it; a detached relay
    // drops that call.
    m_services.worker->async([this, access = m_access, relay = m_relay, token, snapshot, undoing,
                              operation = std::move(operation)] {
        const RestoreResult result = operation(*access, snapshot, *token);
        relay->post(
            [this, token, undoing, snapshot, result] { finishPlacement(token, undoing, snapshot, result); });
    });
}

// Clears the run in either case, so another can start. False means the displays differ from those
// the run began with or the session is inactive, and the caller then drops the result.
bool Controller::endRun(const QList<Display>& snapshot) {
    m_token.reset();
    publish(m_acting, false);
    return knownDisplays() == snapshot && !inactiveSession();
}

void Controller::finishPlacement(const WorkTokenPtr& token, const std::optional<Layout>& undoing,
                                 const QList<Display>& snapshot, const RestoreResult& result) {
    // stopped or superseded: its result, undo data included, is dropped
    if (m_token != token)
        return;
    Batch batch(*this);
    if (!endRun(snapshot))
        return;

    if (logRestore().isDebugEnabled()) {
        qCDebug(logRestore).nospace().noquote()
            << (undoing ? "undo" : "placement") << " on " << logNames::setup(snapshot, m_profiles) << ": "
            << result.placedIDs.size() << " of " << result.total << " windows in place"
            << (result.feedback ? QStringLiteral(" (%1)").arg(*result.feedback) : QString());
        const auto displayName = logNames::displays(snapshot, m_displayNames);
        for (const WindowOutcome& outcome : result.outcomes)
            qCDebug(logRestore).noquote() << " " << outcome.describe(displayName);
    }
    const Date time = now();
    // The placement counts as a sample even if it observed nothing, so the next one is due a full
    // sampleInterval from now.
    m_lastSample = time;
    if (!result.observed.isEmpty())
        m_samples.record(Layout{time, snapshot, result.observed});

    // A run that reports no original positions leaves the earlier undo layout available.
    if (!undoing) {
        if (!result.originals.isEmpty())
            publish(m_undoLayout, std::optional<Layout>(Layout{time, snapshot, result.originals}));
        publish(m_message, result.message());
        return;
    }

    // Windows the undo could not place stay undoable: with 5 in the layout and 3 placed, the other
    // 2 form the next undo layout.
    QList<SavedWindow> remaining;
    for (const SavedWindow& window : undoing->windows) {
        if (!result.placedIDs.contains(window.id))
            remaining.append(window);
    }
    if (remaining.isEmpty()) {
        publish(m_undoLayout, std::nullopt);
        publish(m_message, tr("Restored the previous positions."));
        return;
    }
    publish(m_undoLayout, std::optional<Layout>(Layout{time, snapshot, remaining}));
    publish(m_message, result.message());
}

} // namespace quillamore
