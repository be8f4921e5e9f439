/*
 * Reads windows out of the bridge's last report and sends moves back as batches of placements. A
 * window element carries only a number: windowId turns it into KWin's id and lookup finds that id
 * in the report, so an element has to come from copyAttribute first. Frames are handed out
 * relative to the primary's corner and get its origin added again on the way back. setAttribute,
 * setWindowState and setFrames all end in apply, which waits a bounded time in awaitFrames for the
 * reports to catch up.
 */
#include "platform/kwin/KwinAccessibility.h"

#include <cmath>

namespace quillamore {

namespace {

using kwin::Report;
using kwin::ScriptWindow;
using Clock = std::chrono::steady_clock;

constexpr quint64 windowLifetime = 1; // a number is never given to two windows in one run
// The first report follows the script's start at once; a check made before it waits this long.
constexpr std::chrono::milliseconds firstReportWait{1500};

ax::Reply success(ax::AnyValue value) {
    return ax::Reply{ax::Error::success, std::move(value)};
}

ax::Reply failure(ax::Error error) {
    return ax::Reply{error, std::monostate{}};
}

// Checked before the rounding in apply: std::lround has no defined result for NaN or infinity.
bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

const ScriptWindow* find(const Report& report, const QString& id) {
    for (const ScriptWindow& w : report.windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

// Every position is relative to the primary's top-left corner, the first output.
std::optional<PixelRect> primary(const Report& report) {
    if (report.outputs.isEmpty())
        return std::nullopt;
    return report.outputs.constFirst().geometry;
}

} // namespace

KwinAccessibility::KwinAccessibility(kwin::ScriptBridge& bridge)
    : m_bridge(bridge) {}

std::optional<Report> KwinAccessibility::report() const {
    return m_bridge.report();
}

Trust KwinAccessibility::isProcessTrusted() {
    if (!m_bridge.loaded())
        return Trust::untrusted;
    // Only a check made before any report blocks here; once one has been counted, the last report
    // decides at once.
    if (m_bridge.reports() == 0 && !m_bridge.waitForReport(0, firstReportWait))
        return Trust::untrusted;
    const auto r = m_bridge.report();
    return r && !r->unsupported ? Trust::trusted : Trust::untrusted;
}

Element KwinAccessibility::applicationElement(qint32 pid) {
    return Element{Element::Kind::application, pid, 0};
}

Element KwinAccessibility::windowElement(const QString& id) {
    std::lock_guard lock(m_mutex);
    auto it = m_keys.constFind(id);
    if (it == m_keys.cend()) {
        // Nothing is erased from the two maps, which keeps size + 1 unused: after keys 1 and 2
        // comes 3. With key 1 erased the size would be 1 and the next window would get 2, a number
        // already taken.
        const qint64 key = m_keys.size() + 1;
        it = m_keys.insert(id, key);
        m_ids.insert(key, id);
    }
    return Element{Element::Kind::window, *it, windowLifetime};
}

std::optional<QString> KwinAccessibility::windowId(const Element& window) const {
    if (window.kind != Element::Kind::window || window.lifetime != windowLifetime)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto it = m_ids.constFind(window.key);
    if (it == m_ids.cend())
        return std::nullopt;
    return *it;
}

ax::Reply KwinAccessibility::copyAttribute(const Element& element, const QString& attribute) {
    switch (element.kind) {
    case Element::Kind::application: {
        if (attribute != ax::windows && attribute != ax::focusedWindow)
            return failure(ax::Error::attributeUnsupported);
        const auto r = m_bridge.report();
        if (!r || r->unsupported)
            return failure(ax::Error::cannotComplete);
        if (attribute == ax::windows) {
            QList<Element> members;
            // A process without windows in the report gets an empty list and success, not an
            // error.
            for (const ScriptWindow& w : r->windows)
                if (kwin::processKey(w) == element.key)
                    members.append(windowElement(w.id));
            return success(members);
        }
        const ScriptWindow* focused = r->active.isEmpty() ? nullptr : find(*r, r->active);
        if (!focused || kwin::processKey(*focused) != element.key)
            return failure(ax::Error::noValue);
        return success(windowElement(focused->id));
    }
    case Element::Kind::window:
        return windowAttribute(element, attribute);
    case Element::Kind::none:
        break;
    }
    return failure(ax::Error::illegalArgument);
}

// An element whose id was never given out and a window gone from the report both end as
// invalidElement; a missing report is cannotComplete, so that a window is not taken for closed.
// Without outputs the error stays success and only the frame is empty, which leaves title, state
// and size readable.
KwinAccessibility::Found KwinAccessibility::lookup(const Element& window) const {
    Found found;
    const auto id = windowId(window);
    if (!id) {
        found.error = ax::Error::invalidElement;
        return found;
    }
    const auto r = m_bridge.report();
    if (!r || r->unsupported) {
        found.error = ax::Error::cannotComplete;
        return found;
    }
    const ScriptWindow* w = find(*r, *id);
    if (!w) {
        found.error = ax::Error::invalidElement;
        return found;
    }
    found.window = *w;
    // With the primary at x 1920, a window at 2000 reads as 80 and one at 100, on an output to the
    // left, as -1820.
    if (const auto origin = primary(*r))
        found.frame = Rect{double(w->frame.x - origin->x), double(w->frame.y - origin->y),
                           double(w->frame.width), double(w->frame.height)};
    return found;
}

ax::Reply KwinAccessibility::windowAttribute(const Element& window, const QString& attribute) {
    const bool known = attribute == ax::subrole || attribute == ax::windowState ||
                       attribute == ax::identifier || attribute == ax::title || attribute == ax::position ||
                       attribute == ax::size;
    if (!known)
        return failure(ax::Error::attributeUnsupported);
    const Found found = lookup(window);
    if (found.error != ax::Error::success)
        return failure(found.error);
    const ScriptWindow& w = found.window;
    // the script lists only the windows a user places
    if (attribute == ax::subrole)
        return success(ax::standardWindow);
    if (attribute == ax::windowState)
        return success(w.state);
    if (attribute == ax::identifier)
        return failure(ax::Error::noValue);
    if (attribute == ax::title)
        return success(w.caption);
    if (attribute == ax::size)
        return success(ax::Value{ax::Size{double(w.frame.width), double(w.frame.height)}});
    if (!found.frame)
        return failure(ax::Error::cannotComplete);
    return success(ax::Value{ax::Point{found.frame->x, found.frame->y}});
}

ax::Error KwinAccessibility::setAttribute(const Element& element, const QString& attribute,
                                          const ax::Value& value) {
    if (element.kind != Element::Kind::window)
        return ax::Error::illegalArgument;
    if (attribute != ax::position && attribute != ax::size)
        return ax::Error::attributeUnsupported;
    const Found found = lookup(element);
    if (found.error != ax::Error::success)
        return found.error;
    if (!found.frame)
        return ax::Error::cannotComplete;
    // A placement carries a whole frame, so the new value is worked into the last reported one.
    // The wait at the end of apply lets a position followed by a size build on the new position.
    const std::optional<Rect> moved = frameWithAttribute(*found.frame, attribute, value);
    if (!moved)
        return ax::Error::illegalArgument;
    return apply({FrameRequest{element, *moved, std::nullopt}}).constFirst();
}

ax::Error KwinAccessibility::setWindowState(const Element& window, const WindowState& state) {
    if (window.kind != Element::Kind::window)
        return ax::Error::illegalArgument;
    const Found found = lookup(window);
    if (found.error != ax::Error::success)
        return found.error;
    if (!found.frame)
        return ax::Error::cannotComplete;
    return apply({FrameRequest{window, *found.frame, state}}).constFirst();
}

QList<ax::Error> KwinAccessibility::setFrames(const QList<FrameRequest>& requests) {
    return apply(requests);
}

// Gives one answer per request, in the order of the requests, whatever is left out of the batch;
// the callers with a single request take the first answer without checking.
QList<ax::Error> KwinAccessibility::apply(const QList<FrameRequest>& requests) {
    QList<ax::Error> answers(requests.size(), ax::Error::success);
    const auto r = m_bridge.report();
    if (!r || !primary(*r)) {
        answers.fill(ax::Error::cannotComplete);
        return answers;
    }
    const PixelRect origin = *primary(*r);
    QList<kwin::Placement> batch;
    // Refused requests leave gaps, so batch positions differ from request positions: when request
    // 1 of 0, 1, 2 is refused, requestOf holds 0, 2 and the code at 1 belongs to answer 2.
    QList<qsizetype> requestOf;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const FrameRequest& request = requests[i];
        if (request.window.kind != Element::Kind::window || !finite(request.frame) ||
            request.frame.width < 1 || request.frame.height < 1) {
            answers[i] = ax::Error::illegalArgument;
            continue;
        }
        const auto id = windowId(request.window);
        if (!id) {
            answers[i] = ax::Error::invalidElement;
            continue;
        }
        // the global top-left space is KWin's layout less the primary's origin
        kwin::Placement p;
        p.id = *id;
        // The origin is a whole number, so it can be added after rounding: 79.6 becomes 80, and
        // 2000 with an origin of 1920.
        p.frame = PixelRect{int(std::lround(request.frame.x)) + origin.x,
                            int(std::lround(request.frame.y)) + origin.y,
                            int(std::lround(request.frame.width)), int(std::lround(request.frame.height))};
        p.state = request.state;
        batch.append(p);
        requestOf.append(i);
    }
    if (batch.isEmpty())
        return answers;
    // Counted before the call: a report that arrives while the script is applying must still look
    // new to awaitFrames, or it would wait for one that has already come.
    const quint64 reportsBefore = m_bridge.reports();
    const auto codes = m_bridge.apply(batch, m_applyTimeout);
    QList<kwin::Placement> moved;
    for (qsizetype k = 0; k < requestOf.size(); ++k) {
        ax::Error& answer = answers[requestOf[k]];
        answer = codes ? kwin::placementAnswer(codes->at(k)) : ax::Error::cannotComplete;
        if (answer == ax::Error::success)
            moved.append(batch[k]);
    }
    // Running out of time here does not change the answers.
    awaitFrames(moved, reportsBefore);
    return answers;
}

void KwinAccessibility::awaitFrames(QList<kwin::Placement> moved, quint64 reports) {
    // A Wayland window takes its new frame only once its client has drawn it: wait, bounded, for the
    // reports to show the frames, so the read that follows sees the truth.
    const auto end = Clock::now() + m_settleTimeout;
    quint64 seen = reports;
    while (!moved.isEmpty()) {
        const auto now = Clock::now();
        if (now >= end)
            return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // duration_cast cuts off fractions, so 0.4 ms left would become a wait of 0; the added
        // millisecond makes it 1.
        if (!m_bridge.waitForReport(seen, left + std::chrono::milliseconds(1)))
            return;
        // The count is read before the report: one arriving in between is merely looked at twice,
        // while the other order could mark it as seen without a look.
        seen = m_bridge.reports();
        const auto r = m_bridge.report();
        if (!r)
            return;
        // A window gone from the report will not show its frame any more, so it is dropped like
        // one that has arrived.
        moved.removeIf([&](const kwin::Placement& p) {
            const ScriptWindow* w = find(*r, p.id);
            return !w || kwin::shows(*w, p);
        });
    }
}

} // namespace quillamore
