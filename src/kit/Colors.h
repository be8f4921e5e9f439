#pragma once

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace quillamore {

// The program's two own colours.
inline QColor pine() {
    return QColor::fromRgbF(0.16f, 0.46f, 0.39f);
}
inline QColor mint() {
    return QColor::fromRgbF(0.58f, 0.90f, 0.75f);
}

// The display map's own picture: a dark desk whatever the desktop's theme, so both display colours keep
// their contrast.
inline QColor mapBackgroundStart() {
    return QColor::fromRgbF(0.10f, 0.19f, 0.19f);
}
inline QColor mapBackgroundEnd() {
    return QColor::fromRgbF(0.07f, 0.12f, 0.15f);
}
inline QColor mapOtherDisplay() {
    return QColor::fromRgbF(0.56f, 0.77f, 0.90f);
}

// A colour at a fraction of its opacity.
inline QColor withAlpha(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// The contrast ratio of two opaque colours as the accessibility guidelines define it: 1 (none) to 21.
inline double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](float v) {
            return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Dark themes are told apart by their window colour; Qt 6.4 has no colour-scheme hint to ask instead.
inline bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace quillamore
