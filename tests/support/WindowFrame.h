#pragma once

#include "model/Rect.h"
#include "platform/Accessibility.h"

#include <optional>
#include <variant>

namespace quillamore {

// The frame a window's position and size values make; none when either is not a value of its kind.
inline std::optional<Rect> frameFrom(const ax::AnyValue& position, const ax::AnyValue& size) {
    const auto* p = std::get_if<ax::Value>(&position);
    const auto* s = std::get_if<ax::Value>(&size);
    if (!p || !s)
        return std::nullopt;
    const auto* point = std::get_if<ax::Point>(&p->data);
    const auto* extent = std::get_if<ax::Size>(&s->data);
    if (!point || !extent)
        return std::nullopt;
    return Rect{point->x, point->y, extent->width, extent->height};
}

// A window's frame as a platform's accessibility reads it; none when either read fails.
inline std::optional<Rect> frameOf(Accessibility& ax, const Element& window) {
    const ax::Reply position = ax.copyAttribute(window, ax::position);
    const ax::Reply size = ax.copyAttribute(window, ax::size);
    if (!position.ok() || !size.ok())
        return std::nullopt;
    return frameFrom(position.value, size.value);
}

} // namespace quillamore
