#pragma once

#include <algorithm>
#include <optional>

namespace quillamore {

// A rectangle in the global top-left space: origin at the primary display's top-left corner, y down,
// points, double precision. Equality is exact; nothing is normalised.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // Empty: zero (or negative) width or height. A null intersection is represented by nullopt.
    bool isEmpty() const { return !(width > 0) || !(height > 0); }

    // The overlap of two rectangles; nullopt when they do not meet at all. Rectangles that only touch
    // along an edge give an empty (zero-width or zero-height) rectangle.
    std::optional<Rect> intersected(const Rect& other) const {
        const double left = std::max(minX(), other.minX());
        const double top = std::max(minY(), other.minY());
        const double right = std::min(maxX(), other.maxX());
        const double bottom = std::min(maxY(), other.maxY());
        if (right < left || bottom < top)
            return std::nullopt;
        return Rect{left, top, right - left, bottom - top};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace quillamore
