#pragma once

#include "model/Rect.h"

namespace quillamore {

// A rectangle in whole pixels in a y-down layout: the X root window's, or mutter's stage.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The rectangle in the y-up screen space whose origin is the primary's bottom-left corner.
inline Rect toScreenSpace(const PixelRect& r, const PixelRect& primary) {
    return Rect{double(r.x - primary.x), double((primary.y + primary.height) - (r.y + r.height)),
                double(r.width), double(r.height)};
}

} // namespace quillamore
