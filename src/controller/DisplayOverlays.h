#pragma once

#include "model/Display.h"

#include <QList>
#include <QMap>
#include <QString>

namespace quillamore {

// The cards that show each display's number and name on that display, for a moment. The controller
// shows them when the user asks to identify the displays and takes them away when automation suspends or
// the displays change, so no card stays on a screen that went away.
class DisplayOverlays {
public:
    virtual ~DisplayOverlays() = default;
    // Replaces any cards on screen with one per display: its number in desk order and its name, the
    // user's (`names`, by display id) when there is one.
    virtual void show(const QList<Display>& displays, const QMap<QString, QString>& names) = 0;
    // Removes every card at once.
    virtual void dismiss() = 0;
};

} // namespace quillamore
