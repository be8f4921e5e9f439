/*
 * Computes what is left of a monitor once panels and docks have taken their strips. A strut, read
 * from either window property, is measured from the edges of the whole root, so each strip is
 * built in root coordinates, cut to the monitor, and used to pull in one side of the work area.
 */
#include "platform/x11/WorkArea.h"

#include <algorithm>

namespace quillamore {

namespace x11 {

namespace {

// 64-bit because int positions and quint32 strut values are added and subtracted here, and the
// results may not fit 32 bits.
struct Box {
    long long left, top, right, bottom; // right and bottom exclusive
    bool isEmpty() const { return right <= left || bottom <= top; }
};

Box intersect(const Box& a, const Box& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Inclusive range [start, end] along an edge; a reversed range covers nothing.
Box span(long long fixedStart, long long fixedEnd, quint32 start, quint32 end, bool horizontal) {
    if (end < start)
        return {0, 0, 0, 0};
    // The inclusive end becomes exclusive: 0 to 1919 covers 1920 pixels.
    if (horizontal)
        return {start, fixedStart, static_cast<long long>(end) + 1, fixedEnd};
    return {fixedStart, start, fixedEnd, static_cast<long long>(end) + 1};
}

} // namespace

std::optional<Strut> Strut::fromPartial(const std::vector<quint32>& v) {
    if (v.size() < 12)
        return std::nullopt;
    // The property's order is left, right, top, bottom, then a start and end for each, which is
    // also the order of the fields.
    return Strut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
}

std::optional<Strut> Strut::fromPlain(const std::vector<quint32>& v, int rootWidth, int rootHeight) {
    // A root size of zero would make the last coordinate wrap to a huge unsigned value.
    if (v.size() < 4 || rootWidth <= 0 || rootHeight <= 0)
        return std::nullopt;
    const auto lastX = static_cast<quint32>(rootWidth - 1);
    const auto lastY = static_cast<quint32>(rootHeight - 1);
    return Strut{v[0], v[1], v[2], v[3], 0, lastY, 0, lastY, 0, lastX, 0, lastX};
}

PixelRect workArea(const PixelRect& monitor, const std::vector<Strut>& struts, int rootWidth,
                   int rootHeight) {
    const Box screen{monitor.x, monitor.y, static_cast<long long>(monitor.x) + monitor.width,
                     static_cast<long long>(monitor.y) + monitor.height};
    // Strips are cut against the full monitor, not the shrinking area, so the order of the struts
    // does not matter. Overlapping panels do not add up: 30 and 50 on one edge reserve 50.
    Box work = screen;
    const long long w = rootWidth;
    const long long h = rootHeight;
    for (const Strut& s : struts) {
        // Edge rectangles in root coordinates, clamped to the monitor; each shrinks the edge it covers.
        if (s.left > 0) {
            const Box edge = intersect(span(0, s.left, s.leftStartY, s.leftEndY, false), screen);
            if (!edge.isEmpty())
                work.left = std::max(work.left, edge.right);
        }
        if (s.right > 0) {
            // With a root 3840 wide, a right strut of 40 spans 3800 to 3840. A monitor covering 0
            // to 1920 misses it and keeps its width; one covering 1920 to 3840 ends at 3800.
            const Box edge = intersect(span(w - s.right, w, s.rightStartY, s.rightEndY, false), screen);
            if (!edge.isEmpty())
                work.right = std::min(work.right, edge.left);
        }
        if (s.top > 0) {
            const Box edge = intersect(span(0, s.top, s.topStartX, s.topEndX, true), screen);
            if (!edge.isEmpty())
                work.top = std::max(work.top, edge.bottom);
        }
        if (s.bottom > 0) {
            const Box edge = intersect(span(h - s.bottom, h, s.bottomStartX, s.bottomEndX, true), screen);
            if (!edge.isEmpty())
                work.bottom = std::min(work.bottom, edge.top);
        }
    }
    if (work.isEmpty())
        return monitor; // struts that leave nothing are not believed
    return {static_cast<int>(work.left), static_cast<int>(work.top), static_cast<int>(work.right - work.left),
            static_cast<int>(work.bottom - work.top)};
}

} // namespace x11

} // namespace quillamore
