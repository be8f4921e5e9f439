/*
 * Chooses a setup's label: its own name, its only display's name, or "3-display setup" for three.
 */
#include "model/Profile.h"

namespace quillamore {

QString Profile::label() const {
    if (!name.isEmpty())
        return name;
    if (layout.displays.size() == 1)
        return layout.displays.first().name;
    return QString::number(layout.displays.size()) + QStringLiteral("-display setup");
}

} // namespace quillamore
