#pragma once

#include "model/Rect.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillamore {

// One screen as the platform lists it, in the y-up screen space (origin at the primary's bottom-left).
struct Screen {
    QVariant screenNumber; // the display number (an unsigned 32-bit value); invalid when absent
    QString localizedName;
    Rect frame;
    Rect visibleFrame; // less the space panels and docks reserve
};

class Screens {
public:
    virtual ~Screens() = default;
    // The primary screen first; nothing when the read failed or timed out (which is not "no screens").
    virtual std::optional<QList<Screen>> screens() = 0;
    // The persistent UUID text (36 characters, upper case) of a display number, or nothing.
    virtual std::optional<QString> displayUuid(quint32 displayNumber) = 0;
    // For the displays of the last list, the id older versions gave one of them where it is not its
    // id now (serial-less monitors were bound to their connector), mapped to the id now: what profiles
    // saved by them need to find their displays.
    virtual QHash<QString, QString> formerIds() { return {}; }
};

} // namespace quillamore
