#pragma once

#include <QColor>
#include <QPalette>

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

// Dark themes are told apart by their window colour; Qt 6.4 has no colour-scheme hint to ask instead.
inline bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace quillamore
