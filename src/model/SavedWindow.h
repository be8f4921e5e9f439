#pragma once

#include "model/Rect.h"
#include "model/WindowState.h"

#include <QString>
#include <QUuid>

namespace quillamore {

// One remembered window.
struct SavedWindow {
    QUuid id;           // id of the live window it was read from, stable while its application runs
    QString app;        // bundle identifier (window class) of the owning application
    QString identifier; // the window's role, empty when it has none
    QString title;      // empty when it has none
    QString display;    // id of the display that owned the window when it was saved
    Rect frame;         // a minimized window's is where it shows again
    WindowState state = {};

    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

} // namespace quillamore
