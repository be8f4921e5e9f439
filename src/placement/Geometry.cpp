#include "model/Display.h"
#include "model/Layout.h"

#include <algorithm>
#include <cmath>

namespace quillamore {

namespace {

const Display* findById(const QList<Display>& displays, const QString& id) {
    for (const Display& display : displays)
        if (display.id == id)
            return &display;
    return nullptr;
}

// A NaN size fails both comparisons, so it counts as unusable too.
bool hasArea(const Rect& r) {
    return r.width > 0 && r.height > 0;
}

// The window's position within the free space of the source's visible area, from 0 to 1; centred
// when the window does not fit there.
double fraction(double origin, double size, double visibleOrigin, double visibleSize) {
    const double free = visibleSize - size;
    if (!(free > 0))
        return 0.5;
    const double f = (origin - visibleOrigin) / free;
    if (f < 0)
        return 0;
    return std::min(f, 1.0);
}

// True when every saved display is connected with exactly the geometry it had; only then may a saved
// frame be used as it is, even one hanging off the edge.
bool sameGeometry(const QList<Display>& saved, const QList<Display>& connected) {
    if (saved.size() != connected.size())
        return false;
    return std::all_of(saved.begin(), saved.end(), [&](const Display& s) {
        return std::any_of(connected.begin(), connected.end(), [&](const Display& c) {
            return c.id == s.id && c.frame == s.frame && c.visible == s.visible;
        });
    });
}

} // namespace

std::optional<Display> Display::owner(const Rect& r, const QList<Display>& among) {
    const Display* best = nullptr;
    double bestArea = 0;
    for (const Display& display : among) {
        const std::optional<Rect> overlap = r.intersected(display.frame);
        if (!overlap || overlap->isEmpty())
            continue;
        const double area = overlap->width * overlap->height;
        // strictly larger only: on a tie the display listed first keeps the window
        if (!best || area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<Rect> Display::adapting(const Rect& r, const Display& from) const {
    if (!hasArea(from.frame) || visible.isEmpty())
        return std::nullopt;
    const double sx = frame.width / from.frame.width;
    const double sy = frame.height / from.frame.height;
    const double width = std::min(visible.width, r.width * sx);
    const double height = std::min(visible.height, r.height * sy);
    const double x = frame.minX() + (r.minX() - from.frame.minX()) * sx;
    const double y = frame.minY() + (r.minY() - from.frame.minY()) * sy;
    // upper bound first, so a window at the far edge stays fully inside
    return Rect{std::max(visible.minX(), std::min(visible.maxX() - width, x)),
                std::max(visible.minY(), std::min(visible.maxY() - height, y)), width, height};
}

Rect Display::placing(const Rect& r, const Display& from) const {
    if (from.id == id)
        return r;
    const double width = std::min(visible.width, r.width);
    const double height = std::min(visible.height, r.height);
    const double fx = fraction(r.minX(), r.width, from.visible.minX(), from.visible.width);
    const double fy = fraction(r.minY(), r.height, from.visible.minY(), from.visible.height);
    // std::round rounds halves away from zero
    return Rect{std::round(visible.minX() + (visible.width - width) * fx),
                std::round(visible.minY() + (visible.height - height) * fy), width, height};
}

Rect Display::fitting(const Rect& r, const WindowState& state) const {
    if (state.fullScreen)
        return frame;
    Rect result = r;
    if (state.maximizedHorizontally) {
        result.x = visible.x;
        result.width = visible.width;
    }
    if (state.maximizedVertically) {
        result.y = visible.y;
        result.height = visible.height;
    }
    return result;
}

std::optional<Rect> Layout::destination(const SavedWindow& window, const QList<Display>& on) const {
    const Display* source = findById(displays, window.display);
    if (!source)
        return std::nullopt;
    const Display* connected = findById(on, window.display);
    if (!connected)
        return std::nullopt;
    if (!hasArea(source->frame))
        return std::nullopt;
    if (sameGeometry(displays, on))
        return window.frame;
    const std::optional<Rect> adapted = connected->adapting(window.frame, *source);
    if (!adapted)
        return std::nullopt;
    return connected->fitting(*adapted, window.state);
}

std::optional<Layout> Layout::remapped(const QList<Display>& to,
                                       const QHash<QString, QString>& using_) const {
    if (to.isEmpty())
        return std::nullopt;
    // every saved display needs a connected destination, also one without windows
    for (const Display& saved : displays) {
        const auto entry = using_.constFind(saved.id);
        if (entry == using_.constEnd() || !findById(to, entry.value()))
            return std::nullopt;
    }
    Layout result{date, to, {}};
    result.windows.reserve(windows.size());
    for (const SavedWindow& window : windows) {
        const Display* source = findById(displays, window.display);
        if (!source)
            return std::nullopt;
        const Display* target = findById(to, using_.value(source->id));
        if (!target)
            return std::nullopt;
        const std::optional<Rect> frame = target->adapting(window.frame, *source);
        if (!frame)
            return std::nullopt;
        SavedWindow moved = window;
        moved.frame = target->fitting(*frame, window.state);
        moved.display = target->id;
        result.windows.append(moved);
    }
    return result;
}

Layout Layout::forApp(const QString& app) const {
    Layout result{date, displays, {}};
    for (const SavedWindow& window : windows)
        if (window.app == app)
            result.windows.append(window);
    return result;
}

} // namespace quillamore
