#pragma once

#include "model/Rect.h"
#include "model/WindowState.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillamore {

// One connected display as seen at one moment.
struct Display {
    QString id;   // persistent id of the physical display: 36-character upper-case UUID text
    QString name; // as the platform reports it
    Rect frame;   // the whole display area
    Rect visible; // the usable area, without panels and docks
    bool primary = false;

    // The setup key: the ids sorted in code-point order, joined by "|".
    static QString key(const QList<Display>& displays);
    // Desk order: left edge, then top edge, then id.
    static QList<Display> ordered(const QList<Display>& displays);

    // Geometry mapping (defined with the placement engine).
    static std::optional<Display> owner(const Rect& r, const QList<Display>& among);
    std::optional<Rect> adapting(const Rect& r, const Display& from) const;
    Rect placing(const Rect& r, const Display& from) const;
    // A frame that fills this display as the state asks: all of it when full-screen, the usable area
    // in each maximized direction; otherwise the frame as it is.
    Rect fitting(const Rect& r, const WindowState& state) const;

    friend bool operator==(const Display&, const Display&) = default;
};

} // namespace quillamore
